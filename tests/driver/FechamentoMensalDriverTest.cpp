// The monthly closing from end to end, through the task driver on a demo install tree:
// a month of invoices and consumer invoices whose XML files live in the XML database,
// the company's addresses and its accountant. The verification writes the month's row
// once; executing it packs the month's documents by group, records the closing and
// queues its mail; the mail row delivers one message to a real SMTP server; a closing
// run again after a document was cancelled ships the new set only.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "FirebirdDatabase.h"
#include "archive/ZipEntryReader.h"
#include "support/ServiceRun.h"
#include "support/SmtpServer.h"

namespace {

namespace fs = std::filesystem;

using Conteudo = std::map<std::string, std::string>;  // entry name -> bytes

// An access key of the demo company (São Paulo, February 2025) for the model and number.
std::string Chave(const std::string& modelo, int numero) {
  // Pads the number to nine digits before splicing it into the key, so Chave("55", 101) carries
  // "000000101" and every key of the month has the same length and prefix.
  std::string n = std::to_string(numero);
  n.insert(0, 9 - n.size(), '0');
  return "35" "2502" "34567891000184" + modelo + "001" + n + "1" "23456789" "0";
}
// The identifiers of a cancellation event and of a number voiding (the voided range).
std::string IdCancelamento(const std::string& chave) { return "ID110111" + chave + "01"; }
// Each end of the voided range is padded to nine digits, so IdInutilizacao(20, 22) ends in
// "000000020000000022" and a single voided number repeats itself, as in (13, 13).
std::string IdInutilizacao(int de, int ate) {
  auto nove = [](int numero) {
    std::string n = std::to_string(numero);
    return std::string(9 - n.size(), '0') + n;
  };
  return "ID" "35" "25" "34567891000184" "65" "001" + nove(de) + nove(ate);
}
// A minimal document whose root and id vary; the zip entries are later compared byte for byte with
// this same string, so any change here changes both the archived XML and the expectations.
std::string Xml(const std::string& raiz, const std::string& id) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + raiz + " versao=\"4.00\"><id>" + id + "</id></" + raiz + ">";
}

// Namespace constants, so that SetUp's rows and the tests' expected entry names are built from the
// same keys.
const std::string kNFe1 = Chave("55", 101);      // authorised
const std::string kNFe2 = Chave("55", 102);      // cancelled: not exported
const std::string kNFCe11 = Chave("65", 11);     // authorised, cancelled before the second run
const std::string kNFCe12 = Chave("65", 12);     // cancelled
const std::string kNFCe15 = Chave("65", 15);     // authorised
const std::string kNFCe16 = Chave("65", 16);     // never processed
const std::string kInu13 = IdInutilizacao(13, 13);  // number 13 voided, dated by its operation
const std::string kInu20 = IdInutilizacao(20, 22);  // numbers 20-22 voided, dated by the event
const std::string kInu30 = IdInutilizacao(30, 30);  // an event never confirmed

// SetUp seeds both the main database and the separate XML database; the helpers build the SQL, run
// rows at a fixed moment and read back zips and pending rows.
class FechamentoMensalDriverTest : public ServiceRun {
 protected:
  void SetUp() override {
    Tick("2025-03-10 08:00:00");  // registers this computer, the only one, as the server
    // NFe 3 is dated March and so falls outside February's closing; NFCe 13 has no key and status
    // 102 and is tied to the voiding event kInu13; the kInu20 and kInu30 events have no NFCe and
    // kInu30 is left unconfirmed.
    Execute(
        "INSERT INTO PESSOA_EMAILS (ID_PESSOA, EMAIL) VALUES (1, 'fiscal@papelaria-ipe.example');"
        "INSERT INTO PESSOA_EMAILS (ID_PESSOA, EMAIL) VALUES (1, 'dono@papelaria-ipe.example');"
        "INSERT INTO PESSOAS (ID_PESSOA, CNPJCPF, XNOME, XFANT) "
        "VALUES (40, '12.345.678/0001-95', 'Contábil Serra Ltda', 'Contábil Serra');"
        "INSERT INTO PESSOA_EMAILS (ID_PESSOA, EMAIL) VALUES (40, 'escritorio@contabil-serra.example');"
        "INSERT INTO CONTABILIDADE (ID_CONTRIBUINTE, ID_PESSOA) VALUES (1, 40);"
        "UPDATE CONFIG_MAIL SET HOST = '127.0.0.1', PORT = " +
        std::to_string(Server.PlainPort()) + ", USERNAME = '" + SmtpServer::User() + "', FPASSWORD = '" +
        SmtpServer::Password() +
        "', SET_SSL = 0, SET_TLS = 0;"
        "INSERT INTO NFE (ID_NFE, DATAHORA, CHAVE, NF_STATUS) VALUES (1, '2025-02-05 10:00:00', '" +
        kNFe1 + "', 100);" + "INSERT INTO NFE (ID_NFE, DATAHORA, CHAVE, NF_STATUS) VALUES (2, '2025-02-06 10:00:00', '" +
        kNFe2 + "', 101);" +
        "INSERT INTO NFE (ID_NFE, DATAHORA, CHAVE, NF_STATUS) VALUES (3, '2025-03-01 10:00:00', '" +
        Chave("55", 103) + "', 100);" + NFCe(11, "2025-02-03 09:00:00", kNFCe11, 100) +
        NFCe(12, "2025-02-04 09:00:00", kNFCe12, 101) + NFCe(13, "2025-02-07 09:00:00", "", 102) +
        NFCe(15, "2025-02-27 09:00:00", kNFCe15, 100) + NFCe(16, "2025-02-28 09:00:00", kNFCe16, 0) +
        Evento(12, "110111", "2025-02-04 09:30:00", 1, IdCancelamento(kNFCe12)) +
        Evento(13, "102", "2025-02-07 09:30:00", 1, kInu13) +
        Evento(0, "102", "2025-02-20 11:00:00", 1, kInu20) + Evento(0, "102", "2025-02-21 11:00:00", 0, kInu30));
    // Only these keys get an XML, so NFe 103 and kNFCe16 have nothing in the XML database.
    for (const std::string& chave : {kNFe1, kNFe2, kNFCe11, kNFCe12, kNFCe15})
      Arquiva(chave, Xml("nfeProc", chave));
    Arquiva(IdCancelamento(kNFCe12), Xml("procEventoNFe", IdCancelamento(kNFCe12)));
    for (const std::string& id : {kInu13, kInu20, kInu30}) Arquiva(id, Xml("procInutNFe", id));
  }

  // The number doubles as ID_NFCE, which lets Evento point at a consumer invoice by its number; an
  // empty key is written as SQL NULL.
  static std::string NFCe(int numero, const std::string& momento, const std::string& chave, int status) {
    return "INSERT INTO NFCE (ID_NFCE, NUMERO, DATAHORA, CHAVE, ID_STATUSNFCE) VALUES (" + std::to_string(numero) +
           ", " + std::to_string(numero) + ", '" + momento + "', " + (chave.empty() ? "NULL" : "'" + chave + "'") +
           ", " + std::to_string(status) + ");";
  }
  // An nfce of zero or less writes a NULL ID_NFCE, the form used for voiding events with no
  // invoice behind them.
  static std::string Evento(int nfce, const std::string& tipo, const std::string& momento, int confirmado,
                            const std::string& arquivo) {
    return "INSERT INTO NFCE_EVENTO (ID_NFCE, TP_EVENTO, DATAHORA, CONFIRMADO, ID_ARQUIVO) VALUES (" +
           (nfce > 0 ? std::to_string(nfce) : std::string("NULL")) + ", '" + tipo + "', '" + momento + "', " +
           std::to_string(confirmado) + ", '" + arquivo + "');";
  }
  // Written with demo::RunScript against Tree.Xml(), not with Execute, because the documents' XML
  // lives in its own database.
  void Arquiva(const std::string& chave, const std::string& xml) const {
    demo::RunScript(Tree.Xml(), "INSERT INTO XML (CHAVE, ARQUIVO) VALUES ('" + chave + "', '" + xml + "');");
  }

  // The pending rows of a command: id and MES / ID_FECHAMENTO.
  Rows Pendentes(const std::string& comando) const {
    // The LEFT JOIN keeps a row that has no parameter, with NULL in the third column, and COALESCE
    // shows a string parameter or an integer one cast to text; only rows not yet executed
    // (EXECUCAO IS NULL) are listed.
    return Query(
        "SELECT agd.ID_AGENDAMENTO, agd.TIPO, COALESCE(prm.VSTRING, CAST(prm.VINTEGER AS VARCHAR(12))) "
        "FROM TAREFA_AGENDAMENTO agd LEFT JOIN TAREFA_AGENDAMENTO_PARAMETRO prm ON prm.ID_AGENDAMENTO = "
        "agd.ID_AGENDAMENTO WHERE agd.COMANDO = '" +
        comando + "' AND agd.EXECUCAO IS NULL ORDER BY agd.ID_AGENDAMENTO");
  }
  // forcar: the row was executed already and is run again on purpose.
  void Executa(const std::string& id, bool forcar = false) {
    std::vector<std::string> switches = {"-EXECUTA=" + id};
    if (forcar) switches.push_back("-FORCAR");
    // Every execution uses the same moment, 10 March 2025 09:00, so all its lines land in the log
    // of 20250310 dumped on failure.
    const ProcessResult run = RunTarefa("2025-03-10 09:00:00", switches);
    ASSERT_EQ(run.ExitCode, 0) << run.StdOut << run.StdErrTail << LogTarefa("20250310");
  }
  // February's output folder; the closing row's ARQUIVO is compared with this exact path.
  std::string Mes() const { return Tree.PastaPrograma + "Temp/202502/"; }

  static Conteudo Entradas(const std::string& zip) {
    Conteudo conteudo;
    const ZipEntryReader leitor(zip);
    for (const ZipEntryReader::Entry& entrada : leitor.Entries())
      leitor.Read(entrada.Name, [&](const unsigned char* dados, std::size_t tamanho) {
        conteudo[entrada.Name].append(reinterpret_cast<const char*>(dados), tamanho);
      });
    return conteudo;
  }

  SmtpServer& Server = SmtpServer::Shared();
};

TEST_F(FechamentoMensalDriverTest, TheMonthIsClosedPackedRecordedAndMailedToTheCompanyAndItsAccountant) {
  // The row of February, once however often the verification runs that day.
  for (const char* momento : {"2025-03-10 08:30:00", "2025-03-10 08:31:00"})
    RunTarefa(momento, "-VERIFICA=FechamentoMensal");
  const Rows fechamento = Pendentes("cmdFechamentoMensalExecutar");
  ASSERT_EQ(fechamento.size(), 1u) << LogTarefa("20250310");
  EXPECT_EQ(fechamento[0][1], "tagMensal");
  // The row's parameter holds month and year, "022025" for February 2025.
  EXPECT_EQ(fechamento[0][2], "022025");

  Executa(fechamento[0][0]);
  const std::string pasta = Mes();
  // kNFe2 is cancelled without an event and is absent; kNFCe16 (status 0) and the unconfirmed
  // kInu30 are absent; kInu13 appears in both voiding zips because its NFCe is dated 7 February,
  // while kInu20 has only its event date.
  const std::map<std::string, Conteudo> esperados = {
      {"202502 NFe Autorizadas.zip", {{kNFe1 + "-NFe.xml", Xml("nfeProc", kNFe1)}}},
      {"202502 NFCe Autorizadas.zip",
       {{kNFCe11 + "-nfce.xml", Xml("nfeProc", kNFCe11)}, {kNFCe15 + "-nfce.xml", Xml("nfeProc", kNFCe15)}}},
      {"202502 NFCe Canceladas.zip",
       {{IdCancelamento(kNFCe12) + "-nfce-can.xml", Xml("procEventoNFe", IdCancelamento(kNFCe12))}}},
      {"202502 NFCe Inutilizadas (Data da operação).zip", {{kInu13 + "-nfce-inu.xml", Xml("procInutNFe", kInu13)}}},
      {"202502 NFCe Inutilizadas (Data do evento).zip",
       {{kInu13 + "-nfce-inu.xml", Xml("procInutNFe", kInu13)}, {kInu20 + "-nfce-inu.xml", Xml("procInutNFe", kInu20)}}},
  };
  // The map iterates by name; each zip is asserted to exist before its entries are read.
  for (const auto& [zip, conteudo] : esperados) {
    ASSERT_TRUE(fs::exists(pasta + zip)) << zip << "\n" << LogTarefa("20250310");
    EXPECT_EQ(Entradas(pasta + zip), conteudo) << zip;
  }

  const Rows fechamentos = Query("SELECT ID_FECHAMENTO, REFERENCIA, ARQUIVO FROM SISTEMA_FECHAMENTO");
  ASSERT_EQ(fechamentos.size(), 1u);
  EXPECT_EQ(fechamentos[0][1], "022025");
  // The closing records the folder itself, while SISTEMA_FECHAMENTO_ARQUIVO records one full path
  // per zip.
  EXPECT_EQ(fechamentos[0][2], pasta);
  Rows arquivos;
  // Built from the map's sorted keys, so the expected list follows name order to match ORDER BY
  // ARQUIVO.
  for (const auto& [zip, conteudo] : esperados) arquivos.push_back({pasta + zip});
  EXPECT_EQ(Query("SELECT ARQUIVO FROM SISTEMA_FECHAMENTO_ARQUIVO ORDER BY ARQUIVO"), arquivos);
  EXPECT_EQ(Query("SELECT REGISTRO FROM SISTEMA_REGISTRO WHERE REGISTRO IN ('NFE202502', 'NFCE202502', "
                  "'EXECFECHAMENTOMENSAL202502') ORDER BY REGISTRO"),
            (Rows{{"EXECFECHAMENTOMENSAL202502"}, {"NFCE202502"}, {"NFE202502"}}));

  // Closed: the verification writes nothing more for the month.
  EXPECT_EQ(RunTarefa("2025-03-11 08:30:00", "-VERIFICA=FechamentoMensal").ExitCode, 1);
  // Exit code 1 and this log line mark that the month's closing row already ran, so no second one
  // is written.
  EXPECT_NE(LogTarefa("20250311").find("-Comando já executado neste mês;"), std::string::npos);

  const Rows email = Pendentes("cmdFechamentoMensalEnviarEmail");
  ASSERT_EQ(email.size(), 1u);
  EXPECT_EQ(email[0][1], "tagUnico");
  // The mail row carries the closing's ID_FECHAMENTO as its parameter, tying the message to that
  // closing's files.
  EXPECT_EQ(email[0][2], fechamentos[0][0]);
  Executa(email[0][0]);
  const std::string assunto = "02/2025 - Papelaria Ipê Comércio de Artigos Ltda";
  ASSERT_EQ(Server.Received(assunto).size(), 1u) << LogTarefa("20250310");
  const std::string recebido = Server.WaitForSubject(assunto);
  // The format expected for each mailbox, the address quoted as its own display name.
  auto endereco = [](const std::string& email) { return "\"" + email + "\" <" + email + ">"; };
  EXPECT_EQ(SmtpServer::Field(recebido, "to"), endereco("contato@papelaria-ipe.example"));
  // The cc holds person 1's two addresses in the order inserted in SetUp, then the accountant's,
  // found through CONTABILIDADE and person 40.
  EXPECT_EQ(SmtpServer::Field(recebido, "cc"), endereco("fiscal@papelaria-ipe.example") + ", " +
                                                   endereco("dono@papelaria-ipe.example") + ", " +
                                                   endereco("escritorio@contabil-serra.example"));
  // In the order they were made: the invoices', then the consumer invoices' groups.
  EXPECT_EQ(SmtpServer::Field(recebido, "attachments"),
            "202502 NFe Autorizadas.zip\n202502 NFCe Autorizadas.zip\n202502 NFCe Canceladas.zip\n"
            "202502 NFCe Inutilizadas (Data da operação).zip\n202502 NFCe Inutilizadas (Data do evento).zip");
  // att-1 is the first attachment, which the list above names as the NFe zip; it must match the
  // file on disk byte for byte.
  EXPECT_TRUE(SameFileBytes(recebido + "/att-1", pasta + "202502 NFe Autorizadas.zip"));
  EXPECT_NE(SmtpServer::Field(recebido, "body").find("Fechamento mensal referente ao mês de 02/2025."),
            std::string::npos);
}

TEST_F(FechamentoMensalDriverTest, AClosingRunAgainAfterACancellationShipsTheNewSetOnly) {
  ASSERT_EQ(RunTarefa("2025-03-10 08:30:00", "-VERIFICA=FechamentoMensal").ExitCode, 0);
  const std::string id = Pendentes("cmdFechamentoMensalExecutar").at(0).at(0);
  Executa(id);

  // Cancelling NFCe 11 with an event on 28 February keeps the cancellation inside February, so the
  // rerun must move it from the authorised zip to the cancelled one.
  Execute("UPDATE NFCE SET ID_STATUSNFCE = 101 WHERE ID_NFCE = 11;" +
          Evento(11, "110111", "2025-02-28 18:00:00", 1, IdCancelamento(kNFCe11)));
  Arquiva(IdCancelamento(kNFCe11), Xml("procEventoNFe", IdCancelamento(kNFCe11)));
  // The row already ran once, so without forcar the driver would refuse it.
  Executa(id, true);

  // Only kNFCe15 is left, which shows the zip is rebuilt rather than added to.
  EXPECT_EQ(Entradas(Mes() + "202502 NFCe Autorizadas.zip"),
            (Conteudo{{kNFCe15 + "-nfce.xml", Xml("nfeProc", kNFCe15)}}));
  EXPECT_EQ(Entradas(Mes() + "202502 NFCe Canceladas.zip"),
            (Conteudo{{IdCancelamento(kNFCe11) + "-nfce-can.xml", Xml("procEventoNFe", IdCancelamento(kNFCe11))},
                      {IdCancelamento(kNFCe12) + "-nfce-can.xml", Xml("procEventoNFe", IdCancelamento(kNFCe12))}}));
  // The rerun records a new closing; its five files show the same five groups were packed again.
  const std::string ultimo = Query("SELECT MAX(ID_FECHAMENTO) FROM SISTEMA_FECHAMENTO").at(0).at(0);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM SISTEMA_FECHAMENTO_ARQUIVO WHERE ID_FECHAMENTO = " + ultimo), (Rows{{"5"}}));
}

}  // namespace
