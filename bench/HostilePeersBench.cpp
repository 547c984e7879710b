// Peak memory of the process while a peer sends what no peer should, each case through
// the real client in a child of its own against the cloud stand-in
// (tools/cloudstub/cloudstub.py) on a free port of 127.0.0.1.
//
//   bench_hostile_peers FOLDER
//       For each peer's limits (the cloud server's, the central server's) and each answer
//       (3 GiB of body; a body nested 200,000 levels deep), sends one event and prints the
//       child's wall time, peak resident set and the error the client reported. Target:
//       every peak below 100 MiB. Exit status 0 when every case ended with its error and
//       met the target.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ChildRun.h"
#include "StubProcess.h"
#include "platform/PeerLimits.h"
#include "platform/RestEventClient.h"

namespace {

constexpr double TargetMiB = 100;

// Child: one event to the stub, the error written to the result file.
int SendChild(const std::string& port, const std::string& peer, const std::string& resultPath) {
  TRestEventClient cliente;
  cliente.Host = "127.0.0.1";
  cliente.Porta = std::stoi(port);
  cliente.Usuario = "Tirsel";
  cliente.Senha = "Quavix4816";
  cliente.Limites = LimitesDoPar(peer);
  std::vector<TRdwParam> params{TRdwParam::DeTexto("CNPJ", "34.567.891/0001-84"), TRdwParam::DeTexto("Registro", ""),
                                TRdwParam::DeTexto("Nome", "bench.zip")};
  for (const char* nome : {"BkpArquivo", "BkpEmail", "BkpExterno"}) params.push_back(TRdwParam::DeTexto(nome, ""));
  for (const char* nome : {"Parte", "Total", "IdcBackup", "BkpId"}) params.push_back(TRdwParam::DeInteiro(nome, 0));
  params.push_back(TRdwParam::DeBase64("Arquivo", "UEsFBgAAAAAAAAAAAAAAAAAAAAAAAA=="));
  params.push_back(TRdwParam::DeDataHora("BkpDataHora", 0));
  params.push_back(TRdwParam::Saida("Mensagem", TRdwParam::String));
  params.push_back(TRdwParam::Saida("Result", TRdwParam::Boolean));
  const TRdwResposta resposta =
      cliente.SendEvent("TDataServerMethods.EventosBackup", "EnviaBackupNuvemParticionado", params);
  std::ofstream(resultPath) << resposta.Erro.substr(0, 120);
  return resposta.Erro.empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "--send") return SendChild(argv[2], argv[3], argv[4]);
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_hostile_peers FOLDER\n");
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/";
  bench::StubProcess stub(TIRSEL_CLOUD_STUB, folder + "stub/");
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::printf("load %s\n%-8s %-8s %8s %10s  %s\n", bench::LoadAverages().c_str(), "peer", "answer", "seconds",
              "peak MiB", "error");
  bool ok = true;
  for (const char* peer : {"Nuvem", "Central"}) {
    for (const char* mode : {"huge", "deep"}) {
      std::ofstream(folder + "stub/control.json") << R"({"mode": ")" << mode << R"(", "times": 1})";
      const std::string resultPath = folder + "result.txt";
      const bench::ChildMeasure measure =
          bench::RunMeasured({self, "--send", std::to_string(stub.Port()), peer, resultPath, "x"});
      std::ifstream in(resultPath);
      std::string erro((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::printf("%-8s %-8s %8.2f %10.1f  %s\n", peer, mode, measure.Seconds, measure.PeakMiB, erro.c_str());
      ok = ok && measure.Succeeded && measure.PeakMiB < TargetMiB;
    }
  }
  std::printf("%s\n", ok ? "every case refused below the target" : "FAILED");
  return ok ? 0 : 1;
}
