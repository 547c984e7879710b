/*
 * Makes a command-line session the process-wide DataSession while it lives, restoring the previous
 * one when destroyed, and starts it, retrying while the database file is busy.
 */
#include "session/SessaoDoComando.h"

#include <chrono>
#include <exception>
#include <thread>

namespace {

bool Ocupado(const std::string& causa) {
  return causa.find("already opened") != std::string::npos || causa.find("lock") != std::string::npos;
}

}  // namespace

SessaoDoComando::SessaoDoComando() : FAnterior(DataSession) { DataSession = &FSessao; }

SessaoDoComando::~SessaoDoComando() {
  FSessao.SessionStop();
  DataSession = FAnterior;
}

std::string SessaoDoComando::Inicia() {
  std::string falha;
  try {
    // A failed start still counts when the data connection is up; otherwise a direct open shows
    // whether the database refuses.
    if (FSessao.SessionStart() || FSessao.ConDADOS.Connected()) return {};
  } catch (const std::exception& e) {
    falha = e.what();
  }
  try {
    FSessao.ConDADOS.Open();
    return falha.empty() ? std::string() : "sessão não iniciada: " + falha;
  } catch (const std::exception& e) {
    return std::string("banco de dados inacessível: ") + e.what();
  }
}

std::string SessaoDoComando::IniciaAguardando() {
  std::string causa = Inicia();
  // At most ten starts with nine half-second waits, about 4.5 s, only while the cause reads as an
  // open or locked file.
  for (int tentativa = 1; tentativa < 10 && Ocupado(causa); ++tentativa) {
    FSessao.SessionStop();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    causa = Inicia();
  }
  return causa;
}
