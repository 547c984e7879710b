#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "commands/UnitSuporte.Data.h"
#include "mail/MailFixture.h"
#include "platform/ProcessRunner.h"
#include "session/UnitSession.Parametro.Data.h"
#include "support/TempFolder.h"

// The demo shop with its mail account at the local SMTP server, the archiver built beside
// the tests, and helpers that write the fiscal documents of a month, their XML in the XML
// database, and read back what a closing made.
class FechamentoFixture : public MailFixture {
 public:
  using Lines = std::vector<std::string>;
  using Entries = std::map<std::string, std::string>;

  static std::string TirselRar() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools/rar/TirselRar")
        .string();
  }
  // A 44-digit access key of the model ("55", "65") and number.
  static std::string Chave(const std::string& modelo, int numero) {
    std::string digitos = std::to_string(numero);
    digitos.insert(0, 9 - digitos.size(), '0');
    return std::string(
               "352402"
               "34567891000184")
        .append(modelo)
        .append("001")
        .append(digitos)
        .append(
            "1"
            "12345678"
            "9");
  }
  // The XML of a document, different for each identifier.
  static std::string Xml(const std::string& id) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<doc Id=\"")
        .append(id)
        .append("\"><prod>Caderno ç</prod></doc>\r\n");
  }

 protected:
  void StartComArquivador(const std::string& arquivador = TirselRar()) {
    Start();
    Session.Parametros().GravaParametro("BackupExecRAR", arquivador);
    FMark = Log().size();
  }

  void Armazena(const std::string& id) {
    UpdateSQL(Session.ConXML, "UPDATE OR INSERT INTO XML (CHAVE, ARQUIVO) VALUES (:CHAVE, :ARQUIVO) MATCHING (CHAVE);",
              {id, Xml(id)});
  }
  void NFe(int id, const std::string& datahora, const std::string& chave, int status) {
    Sql(std::string("INSERT INTO NFE (ID_NFE, DATAHORA, CHAVE, NF_STATUS) VALUES (") + std::to_string(id) +
        ", TIMESTAMP '" + datahora + "', '" + chave + "', " + std::to_string(status) + ")");
  }
  void NFCe(int id, const std::string& datahora, const std::string& chave, int status) {
    Sql(std::string("INSERT INTO NFCE (ID_NFCE, NUMERO, DATAHORA, CHAVE, ID_STATUSNFCE) VALUES (") +
        std::to_string(id) + ", " + std::to_string(id) + ", TIMESTAMP '" + datahora + "', '" + chave + "', " +
        std::to_string(status) + ")");
  }
  void Evento(int nfce, const std::string& tipo, const std::string& datahora, int confirmado,
              const std::string& arquivo) {
    Sql(std::string("INSERT INTO NFCE_EVENTO (ID_NFCE, TP_EVENTO, DATAHORA, CONFIRMADO, ID_ARQUIVO) VALUES (") +
        std::to_string(nfce) + ", '" + tipo + "', TIMESTAMP '" + datahora + "', " + std::to_string(confirmado) +
        ", '" + arquivo + "')");
  }

  bool Fecha(const std::string& mes, bool email = true) {
    TDataSuporte suporte(nullptr, &Session);
    const bool result = suporte.ComandoExecutaFechamentoMensal(mes, email);
    Arquivos = suporte.FArquivos;
    return result;
  }

  // The lines of the closing's module since the mark; the blocks of the modules it calls
  // are left out.
  Lines SuporteLines() const {
    return OwnLogLines(Log(), FMark, [](const std::string& line) {
      return line.rfind("DataSuporte.Comando", 0) == 0 || line.rfind("DataSuporte.Gera", 0) == 0;
    });
  }

  Lines Column(const std::string& select) {
    Lines values;
    const auto query = SelectSQL(Session.ConDADOS, select);
    for (query->First(); !query->Eof(); query->Next()) values.push_back(query->Field(0).AsString());
    return values;
  }

  // Every entry of the archive by its stored name, as 7z extracts it.
  static Entries Extrai(const std::string& archive) {
    TempFolder out;
    const ProcessResult result = RunProcess({"7z", {"x", "-y", "-o" + out.Path(), archive}, {}, true});
    EXPECT_TRUE(result.Succeeded()) << archive << "\n" << result.StdOut << result.StdErrTail;
    Entries files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out.Path()))
      if (entry.is_regular_file())
        files[std::filesystem::relative(entry.path(), out.Path()).string()] = ReadFileText(entry.path().string());
    return files;
  }

  // The program folder's month folder of February 2024.
  std::string PastaMes() const { return Program.Path() + "Temp/202402/"; }

  std::vector<TArquivoFechamento> Arquivos;
};
