/*
 * Answers the session's lookups by building statements against the session's ConDADOS connection
 * through SelectSQL and reading the first row. A missing row becomes 0, empty text or an untouched
 * record. The computer lookups chain: the server's identifier is found first, and then its row
 * fills a TEquipamentoPC. The telephone lookups share one path: each overload builds its own WHERE
 * clause and hands it to FonesDaConsulta. The operation variants go through FonesDaOperacao, which
 * chooses between the registered participant's list and the telephone typed into the operation.
 * Parameters are read, and for the archiver path written back, through the session's
 * TDataSessionParametro.
 */
#include "session/UnitAuxiliar.Data.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "common/Clock.h"
#include "common/TextHelpers.h"
#include "platform/NetworkStatus.h"
#include "runtime/Folders.h"
#include "runtime/Log.h"
#include "runtime/LogLines.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Parametro.Data.h"

namespace {

// The archiver file name is looked for in the executable folder first, and this fixed system path
// is tried after it.
const char* const ArquivadorNome = "TirselRar";
const char* const ArquivadorSistema = "/usr/local/bin/TirselRar";

// Writes its line when the scope ends, for operations whose closing line is no exit line.
class LinhaFinal {
 public:
  // Holds the closing log line. The destructor writes it on every way out of the scope, a thrown
  // exception included, so the log's opening and closing lines stay paired.
  explicit LinhaFinal(std::string linha) : FLinha(std::move(linha)) {}
  ~LinhaFinal() { AdicionaLog(FLinha); }
  LinhaFinal(const LinhaFinal&) = delete;
  LinhaFinal& operator=(const LinhaFinal&) = delete;

 private:
  std::string FLinha;
};

// Counts only decimal digits, so separators, spaces and a leading "+" are not counted: "(11)
// 9876-5432" gives 10.
int Digitos(const std::string& texto) {
  return static_cast<int>(std::count_if(texto.begin(), texto.end(), [](unsigned char c) { return std::isdigit(c); }));
}

}  // namespace

std::string FuncaoCondicaoToString(TFuncaoCondicao condicao) { return condicao == fcoOR ? "OR" : "AND"; }

TDataAuxiliar::TDataAuxiliar(TDataSession& session) : TDataModule("DataAux"), FSession(session) {}

// ORDER BY ID_CONFIGEQUIP DESC puts the newest server first when several are marked, and only that
// first row is read.
int TDataAuxiliar::IdEquipamentoPCServidor() {
  const auto query = SelectSQL(FSession.ConDADOS,
                               "SELECT * FROM CONFIG_EQUIPAMENTO_PC WHERE SERVIDOR = 1 ORDER BY ID_CONFIGEQUIP DESC; ");
  return query->IsEmpty() ? 0 : query->FieldByName("ID_CONFIGEQUIP").AsInteger();
}

// The serial is quoted into the statement with QuotedStr, and only the first matching row is read.
int TDataAuxiliar::IdEquipamentoPCFromVolume(const std::string& FVolume) {
  const auto query = SelectSQL(FSession.ConDADOS,
                               "SELECT * FROM CONFIG_EQUIPAMENTO_PC WHERE PC_CODIGO = " + QuotedStr(FVolume) + "; ");
  return query->IsEmpty() ? 0 : query->FieldByName("ID_CONFIGEQUIP").AsInteger();
}

void TDataAuxiliar::EquipamentoPCFromId(int FIdEquipamento, TEquipamentoPC& FEquipamento) {
  const auto query = SelectSQL(FSession.ConDADOS, "SELECT * FROM CONFIG_EQUIPAMENTO_PC WHERE ID_CONFIGEQUIP = " +
                                                      std::to_string(FIdEquipamento) + "; ");
  // When no row is found, the record keeps whatever the caller put in it, so pass a fresh record
  // to tell "not found" apart.
  if (query->IsEmpty()) return;
  FEquipamento.IdEquipamento = query->FieldByName("ID_CONFIGEQUIP").AsInteger();
  FEquipamento.Servidor = query->FieldByName("SERVIDOR").AsInteger() != 0;
  FEquipamento.Nome = query->FieldByName("PC_NOME").AsString();
  FEquipamento.Volume = query->FieldByName("PC_CODIGO").AsString();
  FEquipamento.IPv4 = query->FieldByName("PC_IPV4").AsString();
}

// With no server, IdEquipamentoPCServidor gives 0, and the record is filled only if some row has
// identifier 0; otherwise the default record comes back.
TEquipamentoPC TDataAuxiliar::EquipamentoPCCentral() {
  AdicionaLog("EquipamentoPCCentral:");
  // Declared after the opening line, so its destructor writes "EquipamentoPCCentral;" after
  // "-EquipamentoPCCentral = OK;". It also writes it when a database error leaves early.
  LinhaFinal saida("EquipamentoPCCentral;");
  TEquipamentoPC equipamento;
  const int id = IdEquipamentoPCServidor();
  AdicionaLog(ValueLine("FEquipIdent", std::to_string(id)));
  EquipamentoPCFromId(id, equipamento);
  AdicionaLog("-EquipamentoPCCentral = OK;");
  return equipamento;
}

std::string TDataAuxiliar::RazaoFromId(int FId) {
  const auto query =
      SelectSQL(FSession.ConDADOS, "SELECT XNOME FROM PESSOAS WHERE ID_PESSOA = " + std::to_string(FId) + "; ");
  return query->IsEmpty() ? std::string() : query->FieldByName("XNOME").AsString();
}

// The :ID_PESSOA marker is turned into a positional one and bound to FIdPessoa, and the same
// single value serves both statements.
void TDataAuxiliar::PessoaFromId(int FIdPessoa, TPessoa& FPessoa) {
  const auto pessoa = SelectSQL(
      FSession.ConDADOS, "SELECT ID_PESSOA, XNOME, XFANT, CNPJCPF, IE FROM PESSOAS WHERE ID_PESSOA = :ID_PESSOA;",
      {FIdPessoa});
  if (pessoa->IsEmpty()) return;
  FPessoa.Id = pessoa->FieldByName("ID_PESSOA").AsInteger();
  FPessoa.Nome = pessoa->FieldByName("XNOME").AsString();
  FPessoa.Fantasia = pessoa->FieldByName("XFANT").AsString();
  FPessoa.CNPJCPF = pessoa->FieldByName("CNPJCPF").AsString();
  FPessoa.IE = pessoa->FieldByName("IE").AsString();
  // Cleared only once the person is found. A record reused across calls then holds only this
  // person's addresses, while a missing person leaves the old ones in place.
  FPessoa.Emails.clear();
  const auto emails = SelectSQL(
      FSession.ConDADOS, "SELECT EMAIL FROM PESSOA_EMAILS WHERE ID_PESSOA = :ID_PESSOA;",
      {FIdPessoa});
  // Every address row is read, not just the first.
  for (emails->First(); !emails->Eof(); emails->Next()) {
    // A blank address would make a recipient the mail cannot be sent to.
    const std::string email = Trim(emails->FieldByName("EMAIL").AsString());
    if (!email.empty()) FPessoa.Emails.push_back(email);
  }
}

// Example: "BackupExecRAR" points to a deleted file, no copy is in PastaExec(), and one is at the
// system path. The system path is then stored as the parameter and returned. When neither place
// has the file, the stale configured path is returned and nothing is stored.
std::string TDataAuxiliar::CaminhoExecWinRAR() {
  TDataSessionParametro& parametros = FSession.Parametros();
  const std::string padrao = PastaExec() + ArquivadorNome;
  // When the parameter is unset, the default path in the executable folder is what comes back.
  std::string caminho = parametros.Parametro("BackupExecRAR", padrao).AsString();
  // A path set by an operator stays while the file is there; otherwise the command is
  // looked for where it is installed, and the place found is kept for the next time.
  if (!ArquivoExiste(caminho)) {
    for (const std::string& local : {padrao, std::string(ArquivadorSistema)})
      if (ArquivoExiste(local)) {
        parametros.GravaParametro("BackupExecRAR", local);
        caminho = local;
        break;
      }
  }
  AdicionaLog(ValueLine("Local WinRAR", caminho));
  return caminho;
}

bool TDataAuxiliar::InternetOK(bool FShowIfFalse) {
  // The parameter defaults to 1. A value of 0, or any other value, skips the network check
  // entirely and reports connected.
  if (FSession.Parametros().Parametro("VerificaInternet", 1).AsInteger() != 1) return true;
  const bool conectado = ConexaoInternetDisponivel();
  // The message is only logged; nothing is shown or thrown.
  if (!conectado && FShowIfFalse) AdicionaLog("-Verifique a conexão de internet.");
  return conectado;
}

// The lookup runs before the insert, so the result tells whether a matching marker existed before
// this call. With LIKE, "%" and "_" in FRegistro act as wildcards, while the insert stores the
// text as given.
bool TDataAuxiliar::Registro(const std::string& FRegistro, bool FGravar) {
  const auto query = SelectSQL(FSession.ConDADOS, "SELECT REGISTRO FROM SISTEMA_REGISTRO WHERE REGISTRO LIKE " +
                                                      QuotedStr(FRegistro) + ";");
  const bool existe = !query->IsEmpty();
  if (FGravar)
    UpdateSQL(FSession.ConDADOS, "INSERT INTO SISTEMA_REGISTRO (REGISTRO) VALUES (" + QuotedStr(FRegistro) + "); ");
  return existe;
}

std::string TDataAuxiliar::ApiWebTokenFromPessoa(int FIdPessoa) {
  const auto query = SelectSQL(FSession.ConDADOS, "SELECT IDW_PESSOA FROM PESSOA_REGISTRO WHERE ID_PESSOA = " +
                                                      std::to_string(FIdPessoa) + "; ");
  return query->IsEmpty() ? std::string() : query->FieldByName("IDW_PESSOA").AsString();
}

// Only the first row for that file name is read.
TArquivo TDataAuxiliar::ArquivoFromNome(const std::string& FNomeArquivo) {
  TArquivo arquivo;
  const auto query = SelectSQL(FSession.ConDADOS,
                               "SELECT * FROM SISTEMA_ARQUIVOS WHERE ARQUIVO = " + QuotedStr(FNomeArquivo) + "; ");
  if (query->IsEmpty()) return arquivo;
  arquivo.Nome = query->FieldByName("ARQUIVO").AsString();
  arquivo.Caminho = query->FieldByName("DIRETORIO").AsString();
  arquivo.Versao = query->FieldByName("VERSAO").AsString();
  const TField dataHora = query->FieldByName("DATAHORA");
  // A null DATAHORA becomes the moment of the call, so two calls on the same row can give
  // different times.
  arquivo.DataHora = dataHora.IsNull() ? Now() : dataHora.AsDateTime();
  return arquivo;
}

// The column name is spliced into the statement unquoted, and only the four fixed names below are
// passed to it. Field(0) is that single selected column. An identifier not above 0 returns 0
// without querying.
int TDataAuxiliar::InteiroDaOperacao(const std::string& coluna, int FIdOperacao) {
  if (FIdOperacao <= 0) return 0;
  const auto query = SelectSQL(FSession.ConDADOS, "SELECT " + coluna + " FROM OPERACAO WHERE ID_OPERACAO = " +
                                                      std::to_string(FIdOperacao) + "; ");
  return query->IsEmpty() ? 0 : query->Field(0).AsInteger();
}

int TDataAuxiliar::IdEmpresaFromOperacao(int FIdOperacao) { return InteiroDaOperacao("ID_EMITENTE", FIdOperacao); }
int TDataAuxiliar::IdUsuarioFromOperacao(int FIdOperacao) { return InteiroDaOperacao("ID_USUARIO", FIdOperacao); }
// The operation records its seller as its user.
int TDataAuxiliar::IdVendedorFromOperacao(int FIdOperacao) { return InteiroDaOperacao("ID_USUARIO", FIdOperacao); }
int TDataAuxiliar::IdPessoaFromOperacao(int FIdOperacao) { return InteiroDaOperacao("ID_PARTICIPANTE", FIdOperacao); }

// Appends to FFones without clearing it, so the overloads below add to whatever the caller already
// holds. Every row is added as a WhatsApp telephone with the session's default area and country
// codes, in the order the statement sorts.
void TDataAuxiliar::FonesDaConsulta(const std::string& sql, TPesFones& FFones) {
  AdicionaLog(ValueLine("FConsultaSQL", sql));
  const auto query = SelectSQL(FSession.ConDADOS, sql);
  if (query->IsEmpty()) return;
  AdicionaLog(StepLine("Prepara", "Resultado"));
  const TDataSessionParametro& parametros = FSession.Parametros();
  for (query->First(); !query->Eof(); query->Next())
    TPesFonesAdd(FFones, query->FieldByName("ID_PESFONE").AsInteger(), query->FieldByName("ID_PESSOA").AsInteger(),
                 parametros.FFoneCodDDDPadrao, parametros.FFoneCodPaisPadrao, fontipWhatsapp,
                 query->FieldByName("REFERENCIA").AsString(), query->FieldByName("NUMERO").AsString());
}

// Example: with types whose values are 1 and 3, the clause becomes "AND ( (TIPOF = -1) OR (TIPOF =
// 1) OR (TIPOF = 3) ) ", since the set iterates in ascending order. An empty set adds no type
// filter.
void TDataAuxiliar::FonesFromPessoa(int FIdPessoa, TPesFones& FFones, const std::set<TFoneTipo>& FTipos) {
  LogScope log(Name(), "FonesFromPessoa");
  log.Value("FIdPessoa", FIdPessoa);
  log.Line("-Verifica parâmetro(s);");
  if (FIdPessoa <= 0) return;
  log.Executa("Pesquisa relação de telefone(s)");
  std::string sql = "SELECT * FROM PESSOA_FONES WHERE (ID_PESFONE IS NOT NULL) AND (ID_PESSOA = " +
                    std::to_string(FIdPessoa) + ") ";
  if (!FTipos.empty()) {
    // TIPOF -1 marks a telephone of every kind.
    sql += "AND ( (TIPOF = -1) ";
    for (TFoneTipo tipo : FTipos) sql += "OR (TIPOF = " + std::to_string(static_cast<int>(tipo)) + ") ";
    sql += ") ";
  }
  sql += "ORDER BY ORDEM; ";
  FonesDaConsulta(sql, FFones);
}

// Each function is matched as a substring with LIKE '%...%', so a FUNCAO text that merely contains
// a function's name also matches. Example with fcoOR and functions named X and Y: "AND ( (FUNCAO
// LIKE '%X%')  OR (FUNCAO LIKE '%Y%') ) ".
void TDataAuxiliar::FonesFromPessoa(int FIdPessoa, TPesFones& FFones, const std::set<TFoneFuncao>& FFuncoes,
                                    TFuncaoCondicao FFuncaoCondicao) {
  LogScope log(Name(), "FonesFromPessoa");
  log.Value("FIdPessoa", FIdPessoa);
  log.Value("FFuncaoCondicao", FuncaoCondicaoToString(FFuncaoCondicao));
  log.Line("-Verifica parâmetro(s);");
  if (FIdPessoa <= 0) return;
  log.Prepara("Parâmetro(s) em string");
  log.Executa("Pesquisa relação de telefone(s)");
  std::string sql = "SELECT * FROM PESSOA_FONES WHERE (ID_PESFONE IS NOT NULL) AND (ID_PESSOA = " +
                    std::to_string(FIdPessoa) + ") ";
  if (!FFuncoes.empty()) {
    sql += "AND (";
    bool primeira = true;
    for (TFoneFuncao funcao : FFuncoes) {
      // The first term takes no operator, and every later term is prefixed by " AND" or " OR".
      sql += (primeira ? std::string() : ' ' + FuncaoCondicaoToString(FFuncaoCondicao)) + " (FUNCAO LIKE " +
             QuotedStr('%' + FoneFuncaoToString(funcao) + '%') + ") ";
      primeira = false;
    }
    sql += ") ";
  }
  sql += "ORDER BY ORDEM; ";
  FonesDaConsulta(sql, FFones);
}

// A registered participant wins: its telephones come through fonesPessoa, and the operation's own
// FONE is not read at all.
void TDataAuxiliar::FonesDaOperacao(int FIdOperacao, TPesFones& FFones, const std::function<void(int)>& fonesPessoa) {
  AdicionaLog(StepLine("Verifica", "Parâmetro(s)"));
  if (FIdOperacao <= 0) return;
  AdicionaLog(StepLine("Verifica", "Fones pessoa cadastrada"));
  const int participante = IdPessoaFromOperacao(FIdOperacao);
  if (participante > 0) {
    fonesPessoa(participante);
    return;
  }
  AdicionaLog(StepLine("Verifica", "Fones pessoa não cadastrada"));
  // Only the first OPERACAO_PARTICIPANTE row is used.
  const auto query = SelectSQL(FSession.ConDADOS, "SELECT FONE FROM OPERACAO_PARTICIPANTE WHERE ID_OPERACAO = " +
                                                      std::to_string(FIdOperacao) + "; ");
  if (query->IsEmpty() || query->FieldByName("FONE").IsNull()) return;
  // Example: "9876-5432" has 8 digits and is dropped, while "(11) 98765-4321" has 11 and is added.
  const std::string fone = query->FieldByName("FONE").AsString();
  // Fewer digits cannot be a number a message can reach.
  if (Digitos(fone) <= 8) return;
  const TDataSessionParametro& parametros = FSession.Parametros();
  // Added with person and telephone identifiers 0 and an empty reference, unlike the rows that
  // come from PESSOA_FONES.
  TPesFonesAdd(FFones, 0, 0, parametros.FFoneCodDDDPadrao, parametros.FFoneCodPaisPadrao, fontipWhatsapp, "", fone);
}

void TDataAuxiliar::FonesFromOperacaoPessoa(int FIdOperacao, TPesFones& FFones, const std::set<TFoneTipo>& FTipos) {
  LogScope log(Name(), "FonesFromOperacaoPessoa");
  log.Value("FIdOperacao", FIdOperacao);
  // The lambda captures by reference and runs before FonesDaOperacao returns, so FFones and FTipos
  // are still alive when it uses them.
  FonesDaOperacao(FIdOperacao, FFones, [&](int pessoa) { FonesFromPessoa(pessoa, FFones, FTipos); });
}

void TDataAuxiliar::FonesFromOperacaoPessoa(int FIdOperacao, TPesFones& FFones, const std::set<TFoneFuncao>& FFuncoes,
                                            TFuncaoCondicao FFuncaoCondicao) {
  LogScope log(Name(), "FonesFromOperacaoPessoa");
  log.Value("FIdOperacao", FIdOperacao);
  log.Value("FFuncaoCondicao", FuncaoCondicaoToString(FFuncaoCondicao));
  // Same routing as above, carrying the functions and their combining condition to the person
  // lookup.
  FonesDaOperacao(FIdOperacao, FFones,
                  [&](int pessoa) { FonesFromPessoa(pessoa, FFones, FFuncoes, FFuncaoCondicao); });
}
