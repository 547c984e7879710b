#include "backup/UnitTirsel.Backup.RDW.Data.h"

#include <zip.h>

#include <cctype>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "archive/RarCommand.h"
#include "archive/ZipArchiveWriter.h"
#include "common/Clock.h"
#include "common/FileHelpers.h"
#include "common/Paths.h"
#include "platform/ProcessRunner.h"
#include "runtime/Folders.h"
#include "runtime/LogLines.h"
#include "schedule/UnitTarefa.Agendamento.Data.h"
#include "session/UnitAuxiliar.Data.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Empresa.Data.h"
#include "session/UnitSession.Equipamento.Data.h"
#include "session/UnitSession.Parametro.Data.h"

namespace fs = std::filesystem;

namespace {

const char* const HostPadrao = "backup.tirsel.com.br";
const int PortaPadrao = 8902;
const char* const UsuarioPadrao = "Tirsel";
const char* const SenhaPadrao = "Quavix4816";

bool Existe(const std::string& caminho) {
  std::error_code ec;
  return fs::is_regular_file(caminho, ec);
}

// "P.z07" gives 7; ".zip" and names without digits give 0.
int NumeroParte(const std::string& arquivo) {
  std::string digitos;
  for (const char c : fs::path(arquivo).extension().string())
    if (std::isdigit(static_cast<unsigned char>(c))) digitos += c;
  return digitos.empty() ? 0 : std::stoi(digitos);
}

// The volume n of the split archive: ".z01" ... ".z99", ".z100" ..., as zip names them.
std::string Volume(const std::string& arquivo, int n) {
  char extensao[16];
  std::snprintf(extensao, sizeof extensao, ".z%02d", n);
  return fs::path(arquivo).replace_extension(extensao).string();
}

// Every numbered volume beside the archive, counted up to the first one missing. There
// is no upper bound: a dump of more than 99 volumes is sent whole.
int TotalVolumes(const std::string& arquivo) {
  int total = 0;
  while (Existe(Volume(arquivo, total + 1))) ++total;
  return total;
}

struct ZipFecha {
  void operator()(zip_t* zip) const { zip_discard(zip); }
  void operator()(zip_file_t* arquivo) const { zip_fclose(arquivo); }
};

// The one entry, written under a partial name and renamed when whole. An archive that
// cannot be opened or lacks the entry raises.
void ExtraiEntrada(const std::string& arquivo, const std::string& entrada, const std::string& destino) {
  int erro = 0;
  std::unique_ptr<zip_t, ZipFecha> zip(zip_open(arquivo.c_str(), ZIP_RDONLY, &erro));
  if (!zip) throw std::runtime_error("Não foi possível abrir o arquivo zip " + arquivo);
  const zip_int64_t indice = zip_name_locate(zip.get(), entrada.c_str(), 0);
  if (indice < 0) throw std::runtime_error("Arquivo " + entrada + " não encontrado em " + arquivo);
  std::unique_ptr<zip_file_t, ZipFecha> origem(zip_fopen_index(zip.get(), static_cast<zip_uint64_t>(indice), 0));
  if (!origem) throw std::runtime_error("Não foi possível ler " + entrada + " em " + arquivo);
  const std::string parcial = destino + ".partial";
  {
    std::ofstream saida(parcial, std::ios::binary | std::ios::trunc);
    std::vector<char> bloco(1 << 20);
    zip_int64_t lidos;
    while ((lidos = zip_fread(origem.get(), bloco.data(), bloco.size())) > 0)
      saida.write(bloco.data(), static_cast<std::streamsize>(lidos));
    if (lidos < 0 || !saida.flush()) {
      saida.close();
      std::remove(parcial.c_str());
      throw std::runtime_error("Não foi possível extrair " + entrada + " de " + arquivo);
    }
  }
  fs::rename(parcial, destino);
}

// The part's bytes go into the request body as Base64 while it is built, never as a
// text of their own beside it: that copy would add four thirds of a volume to the peak.
TRdwParam Blob(const std::string& nome, const std::string& arquivo) {
  if (!std::ifstream(arquivo, std::ios::binary)) throw std::runtime_error("Não foi possível ler " + arquivo);
  TRdwParam p;
  p.Nome = nome;
  p.Tipo = TRdwParam::Blob;
  p.CaminhoArquivo = arquivo;
  return p;
}

TRdwParam Param(const std::string& nome, TRdwParam::TTipo tipo, bool entrada = true) {
  TRdwParam p;
  p.Nome = nome;
  p.Tipo = tipo;
  p.Entrada = entrada;
  return p;
}
TRdwParam Texto(const std::string& nome, std::string valor, TRdwParam::TTipo tipo = TRdwParam::String) {
  TRdwParam p = Param(nome, tipo);
  p.Texto = std::move(valor);
  return p;
}
TRdwParam Inteiro(const std::string& nome, std::int64_t valor) {
  TRdwParam p = Param(nome, TRdwParam::Integer);
  p.Inteiro = valor;
  return p;
}

}  // namespace

TDataTirselBackupRDW::TDataTirselBackupRDW(const TDataModule* owner, TDataSession* session)
    : TDataPadrao("DataTirselBackupRDW", owner, session) {}

void TDataTirselBackupRDW::ConfigClientREST() {
  TDataSessionParametro& parametros = Sessao().Parametros();
  RESTClientPooler.Host = parametros.Parametro("TirselBackupRdwHost", HostPadrao).AsString();
  RESTClientPooler.Porta = static_cast<int>(parametros.Parametro("TirselBackupRdwPorta", PortaPadrao).AsInteger());
  RESTClientPooler.Usuario = parametros.Parametro("TirselBackupRdwUsuario", UsuarioPadrao).AsString();
  RESTClientPooler.Senha = parametros.Parametro("TirselBackupRdwSenha", SenhaPadrao, /*secret=*/true).AsString();
  // The server speaks plain HTTP; a server that offers HTTPS gets certificate checks.
  RESTClientPooler.Https = parametros.Parametro("TirselBackupRdwHttps", 0).AsInteger() == 1;
  RESTClientPooler.VerificaCertificado = true;
  // The unit of date-times follows the framework release the server was built with.
  const auto unidade = parametros.Parametro("TirselBackupRdwDataHora", 0).AsInteger();
  RESTClientPooler.UnidadeDataHora =
      unidade >= 0 && unidade <= 3 ? static_cast<TRdwDataHora>(unidade) : TRdwDataHora::Milissegundos1899;
  RESTClientPooler.ConnectTimeoutMs = 3000;
  RESTClientPooler.RequestTimeoutMs = 10000;
}

bool TDataTirselBackupRDW::EnviaBackupNuvemParticionado(const std::string& FFile) {
  LogScope log(Name(), "EnviaBackupNuvemParticionado");
  try {
    log.Value("FFile", FFile);
    if (!Existe(FFile)) {
      log.Line("-Arquivo não encontrado;");
      return false;
    }
    TDataSession& sessao = Sessao();
    log.Prepara("Parâmetros");
    std::string arquivo = FFile;
    std::string nome = fs::path(FFile).filename().string();
    const int parte = NumeroParte(FFile);
    const TDateTime momento = Now();
    const std::string cnpj = sessao.Empresa().CNPJCPF();
    const std::string registro = sessao.Empresa().IdwPessoa();

    log.Prepara("Extração arquivo DADOS.FDB");
    if (parte == 0) {
      const std::string base = ExtractFileNameOnly(FFile);
      const std::string pasta = TempDir() + base + "/";
      std::error_code ec;
      fs::create_directories(pasta, ec);
      if (!fs::is_directory(pasta, ec)) {
        log.Line("-Não foi possível criar o diretório temporário. (" + pasta + ");");
        return false;
      }
      log.Value("FDirTemp", pasta);
      ExtraiEntrada(FFile, "DADOS.FBK", pasta + "DADOS.FBK");
      if (!Existe(pasta + "DADOS.FBK")) {
        log.Line("-Arquivo FBK não encontrado no diretório temporário. (" + pasta + "DADOS.FBK);");
        return false;
      }
      log.Value("ArquivoFBK extraído", pasta + "DADOS.FBK");

      const std::string novo = TempDir() + base + ".zip";
      log.Value("FNewFile", novo);
      log.Line("-FNewZip;");
      log.Value("Add", "DADOS.FBK");
      std::string erro;
      const bool zipado = WriteZipArchive(novo, {pasta + "DADOS.FBK"}, erro);
      DeleteDir(pasta);
      if (!zipado) throw std::runtime_error(erro);
      if (!Existe(novo)) {
        log.Line("-Novo arquivo ZIP não encontrado no diretório temporário. (" + novo + ");");
        return false;
      }
      log.Value("FNewFile", novo);

      log.Verifica("Divisão do arquivo em partes");
      const std::string volumes = WithDelim(fs::path(novo).parent_path().string()) + NameOnly(fs::path(novo).filename().string()) + "/";
      const std::string copia = volumes + fs::path(novo).filename().string();
      log.Value("NewDir", volumes);
      fs::create_directories(volumes, ec);
      if (!fs::is_directory(volumes, ec)) return false;
      log.Value("NewFile", copia);
      if (!fs::copy_file(novo, copia, fs::copy_options::overwrite_existing, ec) || ec) {
        log.Line("-Erro: Ao copiar arquivo para novo diretório;");
        return false;
      }

      const std::string rar = sessao.Aux().CaminhoExecWinRAR();
      const std::string dividido = volumes + NameOnly(fs::path(copia).filename().string()) + "P.zip";
      const auto tamanho = sessao.Parametros().Parametro("BackupNuvemTamanho", 40).AsInteger() * 1024;
      const std::string argumentos = "a -ep -df -afzip -v" + std::to_string(tamanho) + "k \"" + dividido + "\" \"" +
                                     volumes.substr(0, volumes.size() - 1) + "\"";
      log.Line(rar + "\r\n" + argumentos + ";");
      if (!ExecAndWait(rar, SplitArguments(argumentos))) {
        log.Line("-Erro ao executar comando WinRAR;");
        DeleteDir(volumes);
        return false;
      }
      // The volumes hold everything now; the packed dump would only fill the folder.
      if (Existe(dividido)) {
        log.Value("Deleta", novo);
        fs::remove(novo, ec);
      }
      arquivo = dividido;
      nome = fs::path(dividido).filename().string();
    }

    const int total = TotalVolumes(arquivo);
    log.Prepara("Arquivo");
    log.Value("Nome", arquivo);
    if (!Existe(arquivo)) {
      log.Line("-Arquivo não encontrado no diretório;");
      return false;
    }

    std::vector<TRdwParam> params{Texto("CNPJ", cnpj),
                                  Texto("Registro", registro),
                                  Inteiro("Parte", parte),
                                  Inteiro("Total", total),
                                  Texto("Nome", nome),
                                  Blob("Arquivo", arquivo),
                                  Inteiro("IdcBackup", 0),
                                  Inteiro("BkpId", 0),
                                  Param("BkpDataHora", TRdwParam::DateTime),
                                  Texto("BkpArquivo", parte == 0 ? FFile : arquivo),
                                  Texto("BkpEmail", ""),
                                  Texto("BkpExterno", ""),
                                  Param("Mensagem", TRdwParam::String, false),
                                  Param("Result", TRdwParam::Boolean, false)};
    params[8].DataHora = momento;

    log.Executa("Envio de requisição");
    log.Value("CNPJ", params[0].Texto);
    log.Value("Registro", params[1].Texto);
    log.Value("Nome", params[4].Texto);
    log.Value("Arquivo", arquivo);
    log.Value("Parte", parte);
    log.Value("Total", total);
    log.Value("IdcBackup", 0);
    log.Value("BkpId", 0);
    log.Value("BkpDataHora", FormatDateTime("dd/MM/yyyy hh:mm:ss", momento));
    log.Value("BkpArquivo", params[9].Texto);
    log.Value("BkpEmail", params[10].Texto);
    log.Value("BkpExterno", params[11].Texto);

    ConfigClientREST();
    const TRdwResposta resposta = RESTClientPooler.SendEvent(EventosBackup, "EnviaBackupNuvemParticionado", params);
    if (!resposta.Enviado) {
      log.Line("-Requisição não enviada;");
      return false;
    }
    log.Verifica("Mensagem de erro");
    if (!resposta.Erro.empty()) {
      log.Line("-Erro no retorno da requisição (" + resposta.Erro + ");");
      return false;
    }

    log.Verifica("Agendamento para envio do próximo arquivo");
    const auto valor = resposta.Saidas.find("RESULT");
    const bool aceito = valor != resposta.Saidas.end() && valor->second == "true";
    if (aceito && parte < total) {
      TDataAgendamento tarefa(this, &sessao);
      int idAgendamento = 0;
      if (!tarefa.RegistraAgendamento(idAgendamento, sessao.Equipamento().EquiptoPC.IdEquipamento, ttaBackup,
                                      tagUnico, cmdBackupEnviarNuvem, Now(), 0) ||
          !tarefa.RegistraAgendamentoParametroString(idAgendamento, "ARQUIVO", Volume(arquivo, parte + 1)))
        return false;
    }
    if (aceito) log.Line("-\"EnviaBackupNuvemParticionado\" executado com sucesso;");

    log.Verifica("Remoção da pasta temporária");
    if (aceito && parte >= total) DeleteDir(fs::path(arquivo).parent_path().string());
    log.Result(aceito ? "Sim" : "Não");
    return aceito;
  } catch (const std::exception& e) {
    log.Line("-Erro: " + std::string(e.what()) + ";");
    return false;
  }
}
