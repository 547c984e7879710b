#include "commands/UnitOperacao.Apoio.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "common/ChaveAcesso.h"
#include "common/TextHelpers.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Parametro.Data.h"

bool ParametroSimNao(TDataSession& sessao, const std::string& nome, bool padrao) {
  const TValue valor = sessao.Parametros().Parametro(nome, TValue(padrao ? 1 : 0));
  std::string texto = Trim(valor.AsString());
  std::transform(texto.begin(), texto.end(), texto.begin(), [](unsigned char c) { return std::tolower(c); });
  if (texto == "true" || texto == "sim" || texto == "s") return true;
  return valor.AsInt64() != 0;
}

int ParametroInteiro(TDataSession& sessao, const std::string& nome, int padrao) {
  return sessao.Parametros().Parametro(nome, TValue(padrao)).AsInteger();
}

std::string ParametroTexto(TDataSession& sessao, const std::string& nome, const std::string& padrao) {
  return sessao.Parametros().Parametro(nome, TValue(padrao)).AsString();
}

bool ChaveArquivoValida(const std::string& chave) {
  if (ChaveAcessoValida(chave)) return true;
  const bool soDigitos = std::all_of(chave.begin(), chave.end(), [](char c) { return c >= '0' && c <= '9'; });
  return !soDigitos && IdArquivoValido(chave);
}

std::string ModeloDaChave(const std::string& chave) {
  return ChaveAcessoValida(chave) ? chave.substr(20, 2) : std::string();
}

std::string ComBarra(const std::string& pasta) {
  return pasta.empty() || pasta.back() == '/' ? pasta : pasta + "/";
}

bool LeArquivo(const std::string& caminho, std::string& dados) {
  std::ifstream entrada(caminho, std::ios::binary);
  if (!entrada) return false;
  dados.assign(std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>());
  return !entrada.bad();
}
