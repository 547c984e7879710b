#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "FirebirdDatabase.h"
#include "backup/BackupNames.h"
#include "backup/UnitBackup.Data.h"
#include "common/Clock.h"
#include "common/Sha256.h"
#include "platform/ProcessRunner.h"
#include "runtime/Log.h"
#include "session/UnitSession.Empresa.Data.h"
#include "session/UnitSession.Equipamento.Data.h"
#include "session/UnitSession.Parametro.Data.h"
#include "support/DatabaseSnapshot.h"
#include "support/LocalTools.h"
#include "support/OwnLogLines.h"
#include "support/PrivateTmpfs.h"
#include "support/ScopedEnv.h"
#include "support/SessionFixture.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// A ZIP archive without entries is its end record alone.
bool IsEmptyZip(const std::string& path) {
  const std::string bytes = ReadFileText(path);
  return bytes.size() == 22 && bytes.rfind("PK\x05\x06", 0) == 0;
}

fs::perms Mode(const std::string& path) { return fs::status(path).permissions() & fs::perms::all; }

struct Argumentos {
  std::string caminho = {};
  std::string arquivo = {};
  int dados = 1;
  int xml = 0;
  int externo = 0;
  std::string extCaminho = {};
  int email = 0;
  std::string endereco = {};
  int idConfig = 7;
  bool nuvem = false;
};

class ComandoExecutaBackupTest : public SessionFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Session.SessionStart()) << Log();
    Padroes();
    Mark();
  }

  // The command's settings, written before any snapshot so that reading them changes
  // nothing in the database.
  void Padroes() {
    for (const auto& [nome, valor] : std::map<std::string, std::string>{{"MatrizBancoUnico", "1"},
                                                                        {"BackupGbak", "1"},
                                                                        {"BackupTpZip", "1"},
                                                                        {"BackupVerificaEspaco", "1"},
                                                                        {"BackupAnexoTamanho", "25000"},
                                                                        {"BackupGbakExec", "/usr/bin/gbak"},
                                                                        {"BackupExecRAR", Rar()}})
      Parametro(nome, valor);
  }

  void Parametro(const std::string& nome, const std::string& valor) {
    Session.Parametros().GravaParametro(nome, valor);
  }
  void Mark() { FMark = Log().size(); }

  bool Executa(const Argumentos& a, int intervaloProgressoMs = 10000) {
    TDataBackup backup(nullptr, &Session);
    backup.FIntervaloProgressoMs = intervaloProgressoMs;
    return backup.ComandoExecutaBackup(a.caminho, a.arquivo, a.dados, a.xml, a.externo, a.extCaminho, a.email,
                                       a.endereco, a.idConfig, a.nuvem);
  }

  // The command's own lines since Mark, without moments and dash filling, and without the
  // blocks of the operations it calls (gbak runs, parameter reads, schedule rows).
  Lines LogLines() const {
    return OwnLogLines(Log(), FMark, [](const std::string& line) { return line == "DataBackup.ComandoExecutaBackup:"; });
  }
  bool Logged(const std::string& line) const {
    const Lines lines = LogLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  // An executable shell script standing in for a tool; $out is the last argument, or
  // the pipe for gbak's "stdout".
  std::string Script(const std::string& name, const std::string& body) const {
    const std::string path = Ferramentas.Path() + name;
    WriteFileText(path, "#!/bin/sh\nfor out; do :; done\n[ \"$out\" = stdout ] && out=/dev/stdout\n" + body + "\n");
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }
  // gbak writing bytes of random data as the dump and keeping a copy of it for the test.
  std::string GbakAleatorio(int bytes) const {
    const std::string copia = "\"" + Ferramentas.Path() + "dump\"";
    return Script("gbak-aleatorio",
                  "head -c " + std::to_string(bytes) + " /dev/urandom > " + copia + " && cat " + copia + " > \"$out\"");
  }
  static std::string Rar() {
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools/rar/TirselRar").string();
  }

  Rows Registros() const {
    return Dados.Query("SELECT ID_BACKUP, PATH, CHECK_BASE, DATAHORA FROM SYSTEM_BACKUP ORDER BY 1");
  }
  Rows Marcadores() const { return Dados.Query("SELECT REGISTRO FROM SISTEMA_REGISTRO ORDER BY 1"); }
  // The follow-up rows: command, schedule kind, computer, moment, execution, parameter.
  Rows Seguimentos() const {
    return Dados.Query(
        "SELECT A.COMANDO, A.TIPO, A.ID_EQUIPAMENTO, A.AGENDAMENTO, A.EXECUCAO, P.NOME, P.VINTEGER, P.VSTRING "
        "FROM TAREFA_AGENDAMENTO A LEFT JOIN TAREFA_AGENDAMENTO_PARAMETRO P ON P.ID_AGENDAMENTO = A.ID_AGENDAMENTO "
        "ORDER BY A.ID_AGENDAMENTO, P.NOME");
  }
  // The rows, as Seguimentos reads them, of one follow-up of the backup idBackup.
  Rows Seguimento(const std::string& comando, int idBackup, const std::string& extCaminho = "") {
    const std::string equipamento = std::to_string(Session.Equipamento().EquiptoPC.IdEquipamento);
    const std::vector<std::string> linha{comando, "tagUnico", equipamento, "2023-05-14 09:30:05.0000", ""};
    const auto com = [&](std::vector<std::string> parametro) {
      std::vector<std::string> row = linha;
      row.insert(row.end(), parametro.begin(), parametro.end());
      return row;
    };
    Rows rows;
    if (comando == "cmdBackupGerarCopia") rows.push_back(com({"EXTCAMINHO", "", extCaminho}));
    rows.push_back(com({"ID_BACKUP", std::to_string(idBackup), ""}));
    return rows;
  }

  // The documents folder the default backup folders go under.
  TempFolder Documentos;
  ScopedEnv DocumentosEnv{"XDG_DOCUMENTS_DIR", Documentos.Path()};
  TempFolder Ferramentas;
  ScopedClock Relogio{[] { return EncodeDateTime(2023, 5, 14, 9, 30, 5, 0); }};

 private:
  std::size_t FMark = 0;
};

TEST_F(ComandoExecutaBackupTest, TheDatedArchiveRestoresToTheSameRowsAndIsRecordedWithTheRequestedFollowUps) {
  const auto original = DatabaseSnapshot(Dados.Path());
  const Argumentos args{"", "", 1, 1, 1, "/mnt/copias/", 1, "loja@example.com", 7, true};

  ASSERT_TRUE(Executa(args)) << Log();

  const std::string dia = Documentos.Path() + "Backup/2023/05/14/";
  const std::string zip = dia + "20230514093005.zip";
  std::string sha, erro;
  ASSERT_TRUE(Sha256OfFile(zip, sha, erro)) << erro;
  EXPECT_EQ(LogLines(), (Lines{"DataBackup.ComandoExecutaBackup:",
                               "-FCaminho = ;",
                               "-FArquivo = ;",
                               "-FDados = Sim;",
                               "-FXml = Sim;",
                               "-FExterno = Sim;",
                               "-FExtCaminho = /mnt/copias/;",
                               "-FEmail = 1;",
                               "-FEndereco = loja@example.com;",
                               "-FID_CONFIGBACKUP = 7;",
                               "-FNuvem = Sim;",
                               "-Verifica: Arquivo do backup;",
                               "-Arquivo = 20230514093005;",
                               "-Verifica: Caminho do backup;",
                               "-Caminho = " + dia + "20230514093005/;",
                               "-Verifica: Espaço livre;",
                               "-Verifica: Backup existente;",
                               "-Prepara: Backup DADOS;",
                               "-Arquivo DADOS = " + Dados.Path() + ";",
                               "-BackupGbak = 1;",
                               "-Prepara: Backup XML;",
                               "-Arquivo XML = " + XmlPath + ";",
                               "-BackupGbak = 1;",
                               "-Prepara: Arquivo(s) ZIP;",
                               "-BackupTpZip = 1;",
                               "-Local = " + zip + ";",
                               "-Registra: Execução do backup;",
                               "-Verifica: Registro da verificação do backup;",
                               "-Registra: Verificação pendente do backup;",
                               "-SHA-256 do arquivo = " + sha + ";",
                               "-Verifica: Agendamento para envio à nuvem;",
                               "-Verifica: Agendamento para envio por email;",
                               "-Registra: Agendamento para envio por email;",
                               "-Verifica: Agendamento para geração de cópia do backup gerado;",
                               "-Registra: Agendamento para geração de cópia do backup gerado;",
                               "DataBackup.ComandoExecutaBackup = Sim;",
                               "DataBackup.ComandoExecutaBackup;"}));

  // The dump folder is gone; the archive, private, is all the day's folder holds.
  EXPECT_EQ(FolderContent(dia), Lines{"20230514093005.zip"});
  EXPECT_EQ(Mode(zip), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(RunTool("unzip", {"-Z1", zip}).StdOut, "DADOS.FBK\nXML.FBK\n");

  const std::string extraido = Ferramentas.Path() + "extraido/";
  ASSERT_TRUE(RunTool("unzip", {"-q", zip, "-d", extraido}).Succeeded());
  for (const char* dump : {"DADOS", "XML"})
    ASSERT_TRUE(RunTool("/usr/bin/gbak", {"-r", extraido + dump + ".FBK", extraido + dump + ".FDB"}).Succeeded())
        << dump;
  EXPECT_EQ(DatabaseSnapshot(extraido + "DADOS.FDB"), original);

  const Rows registros = Registros();
  ASSERT_EQ(registros.size(), 1u);
  const int id = std::stoi(registros[0][0]);
  EXPECT_EQ(registros[0], (std::vector<std::string>{registros[0][0], zip, "1", "2023-05-14 09:30:05.0000"}));
  EXPECT_EQ(Marcadores(), (Rows{{"BACKUP007"}}));
  // The XML database is in the archive, so it is not uploaded.
  Rows esperados = Seguimento("cmdBackupEnviarEmail", id);
  for (auto& row : Seguimento("cmdBackupGerarCopia", id, "/mnt/copias/")) esperados.push_back(row);
  EXPECT_EQ(Seguimentos(), esperados);
}

// gbak writes to its stdout and the archive takes it from there: no dump file is ever
// in the dump folder, and each entry is the whole dump of its database.
TEST_F(ComandoExecutaBackupTest, TheDumpsStreamStraightIntoTheArchive) {
  const std::string dia = Documentos.Path() + "Backup/2023/05/14/";
  const std::string dump = dia + "20230514093005/";
  // Real gbak, watched: its arguments, and what the dump folder holds while it runs.
  Parametro("BackupGbakExec", Script("gbak-observado", "echo \"$*\" >> \"" + Ferramentas.Path() + "argumentos\"; ls -A \"" +
                                                           dump + "\" >> \"" + Ferramentas.Path() + "pasta\"; exec /usr/bin/gbak \"$@\""));
  const auto original = DatabaseSnapshot(Dados.Path());

  ASSERT_TRUE(Executa({"", "", 1, 1})) << Log();

  EXPECT_EQ(ReadFileText(Ferramentas.Path() + "argumentos"),
            "-B " + Dados.Path() + " stdout\n-B " + XmlPath + " stdout\n");
  // When the second gbak starts, the first one's dump is in the archive under way, not
  // beside it.
  const std::string pasta = ReadFileText(Ferramentas.Path() + "pasta");
  EXPECT_EQ(pasta.find("FBK"), std::string::npos) << pasta;
  const std::string zip = dia + "20230514093005.zip";
  EXPECT_EQ(FolderContent(dia), Lines{"20230514093005.zip"});
  EXPECT_TRUE(RunTool("unzip", {"-t", "-qq", zip}).Succeeded());
  EXPECT_TRUE(RunTool("7z", {"t", zip}).Succeeded());

  const std::string extraido = Ferramentas.Path() + "extraido/";
  ASSERT_TRUE(RunTool("unzip", {"-q", zip, "-d", extraido}).Succeeded());
  for (const char* banco : {"DADOS", "XML"})
    ASSERT_TRUE(RunTool("/usr/bin/gbak", {"-c", extraido + banco + ".FBK", extraido + banco + ".FDB"}).Succeeded())
        << banco;
  EXPECT_EQ(DatabaseSnapshot(extraido + "DADOS.FDB"), original);
  EXPECT_EQ(Registros().size(), 1u);
}

// Runs without dumps: what the row's texts and flags decide, apart from the dumps.
TEST_F(ComandoExecutaBackupTest, TheRowDecidesWhereTheArchiveGoesAndWhatFollowsIt) {
  Dados.Run("UPDATE PESSOAS SET XNOME = 'Loja A/B' WHERE ID_PESSOA = 1;");
  Session.Empresa().DadosEmpresa(1);
  struct Nome {
    const char* name;
    std::string matriz;
    std::string caminho;
    std::string arquivo;
    std::string pasta;    // the dump folder's log line
    std::string archive;  // the archive, which PATH names
    std::string alheio;   // a file of someone else's already in the dump folder
  };
  const std::string docs = Documentos.Path();
  const Nome nomes[] = {
      {"blank name, company level", "0", "", "   ", docs + "Loja A_B/Backup/2023/05/14/20230514093005/",
       docs + "Loja A_B/Backup/2023/05/14/20230514093005.zip", ""},
      {"caller's folder without a delimiter", "1", docs + "Semana", "Terça", docs + "Semana/Terça",
       docs + "Semana/Terça.zip", ""},
      {"a name that would climb out", "1", docs + "Semana/", "../Fora", docs + "Semana/.._Fora",
       docs + "Semana/.._Fora.zip", ""},
      {"a folder of that name holds a file of others", "1", docs + "Semana/", "Notas", docs + "Semana/Notas",
       docs + "Semana/Notas.zip", "nota.txt"},
  };
  for (const Nome& c : nomes) {
    SCOPED_TRACE(c.name);
    Parametro("MatrizBancoUnico", c.matriz);
    if (!c.alheio.empty()) WriteFileText(c.pasta + "/" + c.alheio, "de outra pessoa");
    Mark();
    ASSERT_TRUE(Executa({c.caminho, c.arquivo, 0})) << Log();

    EXPECT_TRUE(Logged("-Caminho = " + c.pasta + ";"));
    EXPECT_TRUE(IsEmptyZip(c.archive)) << c.archive;
    EXPECT_EQ(Registros().back()[1], c.archive);
    // The dump folder goes with what the run put in it, and only that.
    EXPECT_EQ(FolderContent(c.pasta), c.alheio.empty() ? Lines{} : Lines{c.alheio});
    EXPECT_EQ(fs::exists(c.pasta), !c.alheio.empty());
  }
  EXPECT_EQ(FolderContent(docs), (Lines{"Loja A_B", "Semana"}));

  struct Pedido {
    const char* name;
    int xml, email, externo, idConfig;
    bool recusaEmail;  // the database refuses the mail row
    bool result;
    Lines entrada;   // the flag lines of the entry
    Lines comandos;  // the follow-up rows, in order
    std::string marcador;
  };
  const Pedido pedidos[] = {
      {"all three",
       0,
       1,
       1,
       0,
       false,
       true,
       {"-FXml = Não;", "-FExterno = Sim;", "-FEmail = 1;"},
       {"cmdBackupEnviarNuvem", "cmdBackupEnviarEmail", "cmdBackupGerarCopia"},
       "BACKUP000"},
      {"XML value 2 dumps nothing and still blocks the upload",
       2,
       0,
       0,
       1234,
       false,
       true,
       {"-FXml = ;", "-FExterno = Não;", "-FEmail = 0;"},
       {},
       "BACKUP1234"},
      {"any non-zero asks for mail and copy",
       0,
       2,
       5,
       7,
       false,
       true,
       {"-FXml = Não;", "-FExterno = ;", "-FEmail = 2;"},
       {"cmdBackupEnviarNuvem", "cmdBackupEnviarEmail", "cmdBackupGerarCopia"},
       "BACKUP007"},
      {"a refused mail row stops before the copy",
       0,
       1,
       1,
       7,
       true,
       false,
       {"-FXml = Não;", "-FExterno = Sim;", "-FEmail = 1;"},
       {"cmdBackupEnviarNuvem"},
       "BACKUP007"},
  };
  for (const Pedido& c : pedidos) {
    SCOPED_TRACE(c.name);
    Dados.Run(
        "DELETE FROM TAREFA_AGENDAMENTO_PARAMETRO; DELETE FROM TAREFA_AGENDAMENTO; DELETE FROM SISTEMA_REGISTRO;");
    if (c.recusaEmail)
      Dados.Run(
          "CREATE EXCEPTION E_SEM_EMAIL 'sem email';\nSET TERM ^ ;\n"
          "CREATE TRIGGER T_SEM_EMAIL FOR TAREFA_AGENDAMENTO BEFORE INSERT AS BEGIN "
          "IF (NEW.COMANDO = 'cmdBackupEnviarEmail') THEN EXCEPTION E_SEM_EMAIL; END^\nSET TERM ; ^\n");
    Mark();
    EXPECT_EQ(Executa({"", "", 0, c.xml, c.externo, "/mnt/copias/", c.email, "", c.idConfig, true}), c.result);
    if (c.recusaEmail) Dados.Run("DROP TRIGGER T_SEM_EMAIL; DROP EXCEPTION E_SEM_EMAIL;");

    const Lines lines = LogLines();
    ASSERT_GE(lines.size(), 11u);
    EXPECT_EQ((Lines{lines[4], lines[5], lines[7]}), c.entrada);
    EXPECT_EQ(Marcadores(), (Rows{{c.marcador}}));
    const int id = std::stoi(Registros().back()[0]);
    Rows esperados;
    for (const std::string& comando : c.comandos)
      for (auto& row : Seguimento(comando, id, "/mnt/copias/")) esperados.push_back(row);
    EXPECT_EQ(Seguimentos(), esperados);
    // No dump was asked for, so the archive has no entries, and it is still recorded.
    EXPECT_TRUE(IsEmptyZip(Registros().back()[1]));
  }
}

TEST_F(ComandoExecutaBackupTest, TheWeekdayArchiveBecomesOldOnlyOnceTheNewOneIsComplete) {
  const std::string semana = Documentos.Path() + "Backup/Semana/";
  const std::string terca = semana + "Terça";
  struct Case {
    const char* name;
    std::string tipo;
    Lines antes;                                 // last week's set and the generation before it
    Lines depois;                                // the folder afterwards
    std::map<std::string, std::string> movidos;  // new name: the file it was
  };
  const Case cases[] = {
      {"built-in ZIP", "1", {"Terça.old", "Terça.zip"}, {"Terça.old", "Terça.zip"}, {{"Terça.old", "Terça.zip"}}},
      {"split set of the archiver",
       "2",
       {"Terça.o01", "Terça.o02", "Terça.old", "Terça.z01", "Terça.zip"},
       {"Terça.o01", "Terça.old", "Terça.z01", "Terça.z02", "Terça.z03", "Terça.zip"},
       {{"Terça.o01", "Terça.z01"}, {"Terça.old", "Terça.zip"}}},
  };
  ASSERT_TRUE(fs::exists(Rar())) << Rar() << ": the archiver is built beside the tests";
  Parametro("BackupGbakExec", GbakAleatorio(200000));
  Parametro("BackupAnexoTamanho", "64");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(semana);
    fs::create_directories(semana);
    for (const std::string& nome : c.antes) WriteFileText(semana + nome, "antes: " + nome);
    Parametro("BackupTpZip", c.tipo);
    Mark();

    ASSERT_TRUE(Executa({semana, "Terça"})) << Log();

    EXPECT_EQ(FolderContent(semana), c.depois);
    for (const auto& [novo, antigo] : c.movidos) EXPECT_EQ(ReadFileText(semana + novo), "antes: " + antigo) << novo;
    Lines lines = LogLines();
    const auto deleta = std::find(lines.begin(), lines.end(), "-Deleta = " + terca + ".old;");
    ASSERT_NE(deleta, lines.end());
    EXPECT_EQ(Lines(deleta, deleta + 3), (Lines{"-Deleta = " + terca + ".old;", "-Move para = " + terca + ".old;",
                                                "-Local = " + terca + ".zip;"}));
    if (c.tipo == "2") {
      EXPECT_TRUE(
          Logged("-Argumentos WinRAR = a -inul -ep -df -afzip -v64k \"" + terca + "/Terça\" \"" + terca + "/\";"));
    }
    EXPECT_EQ(Registros().back()[1], terca + ".zip");
    for (const std::string& nome : FolderContent(semana)) {
      if (nome.find(".z") != std::string::npos) {
        EXPECT_EQ(Mode(semana + nome), fs::perms::owner_read | fs::perms::owner_write) << nome;
      }
    }

    // A standard tool reads the new set back into the very dump.
    const std::string extraido = Ferramentas.Path() + "extraido" + c.tipo + "/";
    ASSERT_TRUE(RunTool("7z", {"x", "-y", "-o" + extraido, terca + ".zip"}).Succeeded());
    EXPECT_EQ(FolderContent(extraido), Lines{"DADOS.FBK"});
    EXPECT_TRUE(ReadFileText(extraido + "DADOS.FBK") == ReadFileText(Ferramentas.Path() + "dump"));
  }
}

// A run that fails leaves last week's archive and its ".old" as they were, keeps what it
// dumped for a look, and records nothing.
class AFailedRun : public ComandoExecutaBackupTest {
 protected:
  enum Volume { Comum, SomenteLeitura, Cheio };  // the file system the Semana folder is on
  struct Case {
    const char* name;
    Volume volume;
    std::function<void()> prepara;
    Argumentos args;
    std::string linha;  // the line that says why
    Lines pastaDump;    // what stays in the dump folder
  };

  void SetUp() override {
    ComandoExecutaBackupTest::SetUp();
    WriteFileText(Ferramentas.Path() + "CORROMPIDO.FDB", std::string(64 * 1024, '\x5a'));
  }

  // The XML connection takes its settings anew before its next statement.
  void UsaXml(const std::string& database) {
    WriteConfigIni("[DADOS]\nDatabase=" + Dados.Path() + "\n[XML]\nDatabase=" + database + "\n");
    Session.ConXML.Close();
    Session.ConXML.Params().Clear();
  }
  void GbakOk() { Parametro("BackupGbakExec", Script("gbak-ok", "printf dump > \"$out\"")); }

  // Runs the case on a fresh Semana folder, mounted as the case asks; false when this
  // process may not mount one.
  bool Run(const Case& c) {
    SCOPED_TRACE(c.name);
    fs::remove_all(semana);
    fs::create_directories(semana);
    if (c.volume != Comum && !MountTmpfs(semana, "size=320k,mode=0700")) return false;
    WriteFileText(semana + "Terça.zip", "semana passada");
    WriteFileText(semana + "Terça.old", "retrasada");
    if (c.volume == SomenteLeitura) {
      EXPECT_TRUE(RemountReadOnly(semana));
    }
    UsaXml(XmlPath);
    Session.ConDADOS.Close();
    Session.ConDADOS.Params().Clear();
    Padroes();
    c.prepara();
    Mark();

    EXPECT_FALSE(Executa(c.args));

    EXPECT_TRUE(Logged(c.linha)) << ::testing::PrintToString(LogLines());
    EXPECT_EQ(LogLines().back(), "DataBackup.ComandoExecutaBackup;");
    EXPECT_EQ(ReadFileText(semana + "Terça.zip"), "semana passada");
    EXPECT_EQ(ReadFileText(semana + "Terça.old"), "retrasada");
    // A dump folder the run made and wrote nothing into goes again.
    EXPECT_EQ(FolderContent(semana), c.pastaDump.empty() ? (Lines{"Terça.old", "Terça.zip"})
                                                         : (Lines{"Terça", "Terça.old", "Terça.zip"}));
    EXPECT_EQ(FolderContent(dump), c.pastaDump);
    EXPECT_EQ(Registros(), Rows{});
    EXPECT_EQ(Marcadores(), Rows{});
    EXPECT_EQ(Seguimentos(), Rows{});
    // The copy's lock on the live database is always released.
    EXPECT_EQ(Dados.Value("SELECT MON$BACKUP_STATE FROM MON$DATABASE"), "0");
    EXPECT_FALSE(fs::exists(Dados.Path() + ".delta"));
    if (c.volume != Comum) Unmount(semana);
    return true;
  }

  const std::string semana = Documentos.Path() + "Backup/Semana/";
  const std::string dump = semana + "Terça/";
  const Argumentos terca{semana, "Terça"};
  const Argumentos soXml{semana, "Terça", 0, 1};
  const Argumentos dadosEXml{semana, "Terça", 1, 1};
};

TEST_F(AFailedRun, KeepsItsDumpsAndLastWeeksArchiveAndRecordsNothing) {
  const std::vector<Case> cases = [&]() -> std::vector<Case> {
    return {
      {"gbak fails",
       Comum,
       [&] { Parametro("BackupGbakExec", Script("gbak-falha", "printf ab > \"$out\"; exit 1")); },
       terca,
       "-Não foi possível gerar o backup dos dados. " + dump + "DADOS.FDB;",
       {}},
      {"gbak cannot start",
       Comum,
       [&] {
         const std::string gbak = Ferramentas.Path() + "gbak-sem-interpretador";
         WriteFileText(gbak, "#!/nao/existe/sh\n");
         fs::permissions(gbak, fs::perms::owner_all);
         Parametro("BackupGbakExec", gbak);
       },
       terca,
       "-Não foi possível gerar o backup dos dados. " + dump + "DADOS.FDB;",
       {}},
      {"the XML database does not exist",
       Comum,
       [&] { UsaXml("/nao/existe/XML.FDB"); },
       soXml,
       "-Não foi possível gerar o backup dos arquivos XML. " + dump + "XML.FDB;",
       {}},
      // The data's dump is already in the archive under way when the second gbak fails.
      {"the XML database does not exist once the data streamed",
       Comum,
       [&] { UsaXml("/nao/existe/XML.FDB"); },
       dadosEXml,
       "-Não foi possível gerar o backup dos arquivos XML. " + dump + "XML.FDB;",
       {}},
      {"the XML database is corrupt",
       Comum,
       [&] { UsaXml(Ferramentas.Path() + "CORROMPIDO.FDB"); },
       soXml,
       "-Não foi possível gerar o backup dos arquivos XML. " + dump + "CORROMPIDO.FDB;",
       {}},
      {"the archiver fails",
       Comum,
       [&] {
         GbakOk();
         Parametro("BackupTpZip", "2");
         Parametro("BackupExecRAR", Script("rar-falha", "exit 2"));
       },
       terca,
       "-WinRAR terminou com o código de saída = 2;",
       {"DADOS.FBK"}},
      {"the archiver would take a file that is not the run's",
       Comum,
       [&] {
         GbakOk();
         Parametro("BackupTpZip", "2");
         fs::create_directories(dump);
         WriteFileText(dump + "foto.jpg", "foto");
       },
       terca,
       "-Arquivo de outra origem na pasta do backup = " + dump + "foto.jpg;",
       {"DADOS.FBK", "foto.jpg"}},
      {"a copy is already in the dump folder",
       Comum,
       [&] {
         Parametro("BackupGbak", "2");
         fs::create_directories(dump);
         WriteFileText(dump + "DADOS.FDB", "cópia anterior");
       },
       terca,
       "-Não foi possível copiar o arquivo dos dados. " + dump + "DADOS.FDB;",
       {"DADOS.FDB"}},
      {"the database file to copy is not there",
       Comum,
       [&] {
         Parametro("BackupGbak", "2");
         Session.ConDADOS.Params().SetValue("Database", "/nao/existe/DADOS.FDB");
       },
       terca,
       "-Não foi possível copiar o arquivo dos dados. " + dump + "DADOS.FDB;",
       {}},
    };
  }();
  for (const Case& c : cases) Run(c);
}

// These need a file system of their own, which only a process that may mount gets.
TEST_F(AFailedRun, OnAReadOnlyOrFullVolumeKeepsEverythingAsWell) {
  const Case cases[] = {
      {"the backup folder is read-only",
       SomenteLeitura,
       [&] { GbakOk(); },
       terca,
       "-Não foi possível criar o diretório;",
       {}},
      // The database is larger than the volume: refused before anything is written.
      {"too little free space for the archive",
       Cheio,
       [&] { GbakOk(); },
       terca,
       "-Espaço livre insuficiente para o backup. Espaço livre em " + dump + ": 1 MiB, necessário: " +
           std::to_string((fs::file_size(Dados.Path()) + (1 << 20) - 1) >> 20) + " MiB;",
       {}},
      // Past a check switched off (a database file mostly empty inside), an archive that
      // still does not fit fails where it stops; the dump streams into it, so nothing of
      // it stays.
      {"the backup folder fills up",
       Cheio,
       [&] {
         Parametro("BackupVerificaEspaco", "0");
         Parametro("BackupGbakExec", GbakAleatorio(400000));
       },
       terca,
       "-Não foi possível gerar o arquivo ZIP. " + semana + "Terça.zip;",
       {}},
  };
  for (const Case& c : cases) {
    if (!Run(c)) GTEST_SKIP() << "this process may not mount a file system";
  }
}

// A long dump or archive reports the bytes written so far, so the run never looks hung.
TEST_F(ComandoExecutaBackupTest, ALongDumpOrArchiveReportsItsProgress) {
  const std::string semana = Documentos.Path() + "Backup/Semana/";
  struct Case {
    const char* name;
    std::function<void()> prepara;
    const char* linha;
  };
  const Case cases[] = {
      {"gbak",
       [&] {
         Parametro("BackupGbakExec",
                   Script("gbak-lento", "printf 12345 > \"$out\"; sleep 1; printf 6789 >> \"$out\""));
       },
       "-Progresso do GBak = 5;"},
      // The split archiver writes its volumes beside the dumps; they fail it here, after a while.
      {"split archiver",
       [&] {
         Parametro("BackupGbakExec", Script("gbak-ok", "printf dump > \"$out\""));
         Parametro("BackupTpZip", "2");
         Parametro("BackupExecRAR", Script("rar-lento", "printf 12345 > \"${out}Terça.z01\"; sleep 1; exit 2"));
       },
       "-Progresso do arquivo ZIP = 5;"},
  };
  for (const Case& c : cases) {
    c.prepara();
    Executa({semana, "Terça"}, 200);
    EXPECT_NE(Log().find(c.linha), std::string::npos) << c.name << "\n" << Log();
  }
}

// A crash leaves the service's temporaries in the dump folder; the archiver must not
// refuse the folder for them on every later run of the name, nor take anything else.
TEST_F(ComandoExecutaBackupTest, LeftoversOfACrashedRunAreRemovedAndNothingElse) {
  const pid_t filho = fork();
  if (filho == 0) _exit(0);
  waitpid(filho, nullptr, 0);
  const std::string morto = std::to_string(filho);
  const std::string semana = Documentos.Path() + "Backup/Semana/";
  const std::string dump = semana + "Terça/";
  Parametro("BackupGbakExec", Script("gbak-ok", "printf dump > \"$out\""));
  Parametro("BackupTpZip", "2");

  const Lines restos{".TirselRar-4242", ".tirsel-" + morto + "-0123456789abcdef.tmp",
                     ".tirsel-" + morto + "-fedcba9876543210.tmp", "DADOS.FBK.partial", "Terça.zip.tmp-4242"};
  fs::create_directories(dump + restos[0]);
  WriteFileText(dump + restos[0] + "/Terça.z01", "volume");
  WriteFileText(dump + restos[1], "meio arquivo");
  fs::create_directories(dump + restos[2]);
  WriteFileText(dump + restos[2] + "/Terça.zip", "volume");
  WriteFileText(dump + restos[3], "meio dump");
  WriteFileText(dump + restos[4], "meio arquivo");
  Mark();

  ASSERT_TRUE(Executa({semana, "Terça"})) << Log();

  Lines removidos;
  for (const std::string& line : LogLines())
    if (line.rfind("-Removido resto de execução interrompida = ", 0) == 0) removidos.push_back(line);
  std::sort(removidos.begin(), removidos.end());
  Lines esperados;
  for (const std::string& resto : restos)
    esperados.push_back("-Removido resto de execução interrompida = " + dump + resto + ";");
  EXPECT_EQ(removidos, esperados);
  EXPECT_EQ(RunTool("unzip", {"-Z1", semana + "Terça.zip"}).StdOut, "DADOS.FBK\n");
  EXPECT_FALSE(fs::exists(dump));

  struct Alheio {
    const char* name;
    std::string nome;
    bool outroDono;
  };
  const Alheio alheios[] = {
      {"a file of someone else", "foto.jpg", false},
      {"our pattern, its process still runs", ".tirsel-" + std::to_string(getpid()) + "-0123456789abcdef.tmp", false},
      {"our pattern, another user's", ".tirsel-" + morto + "-0123456789abcdef.tmp", true},
      {"an old build's name, another user's", "DADOS.FBK.partial", true},
  };
  for (const Alheio& c : alheios) {
    SCOPED_TRACE(c.name);
    if (c.outroDono && geteuid() != 0) continue;  // only root gives a file away
    fs::remove_all(dump);
    fs::create_directories(dump);
    WriteFileText(dump + c.nome, "não é nosso");
    if (c.outroDono) {
      ASSERT_EQ(chown((dump + c.nome).c_str(), 65534, 65534), 0);
    }
    Mark();

    EXPECT_FALSE(Executa({semana, "Terça"}));

    EXPECT_TRUE(Logged("-Arquivo de outra origem na pasta do backup = " + dump + c.nome + ";"))
        << ::testing::PrintToString(LogLines());
    EXPECT_EQ(ReadFileText(dump + c.nome), "não é nosso");
  }
}

TEST_F(ComandoExecutaBackupTest, AHostPrefixedDatabaseIsCopiedOrDumpedFromItsLocalPath) {
  const std::string servidor = "servidor:" + Dados.Path();
  // This gbak cannot reach a server, but reads the file itself.
  Parametro("BackupGbakExec", Script("gbak-local",
                                     "case \"$2\" in *:*) echo 'gbak: ERROR: sem servidor' >&2; "
                                     "exit 1;; esac; exec /usr/bin/gbak \"$@\""));
  Parametro("BackupGbak", "2");
  const auto original = DatabaseSnapshot(Dados.Path());
  struct Case {
    const char* name;
    std::string modo;
    Lines linhas;  // from the first "-Arquivo DADOS = " on
    std::string entrada;
  };
  const std::string pasta = Documentos.Path() + "Semana/";
  const Case cases[] = {
      {"the copy is taken from the local path",
       "2",
       {"-Arquivo DADOS = " + servidor + ";", "-BackupGbak = 2;", "-Arquivo DADOS = " + Dados.Path() + ";",
        "-Prepara: Backup XML;"},
       "DADOS.FDB"},
      {"gbak is retried with the local path",
       "1",
       {"-Arquivo DADOS = " + servidor + ";", "-BackupGbak = 1;",
        "-Não foi possível gerar o backup dos dados. " + pasta + "Modo1/DADOS.FDB;", "-Tentativa de arquivo local;",
        "-Arquivo DADOS = " + Dados.Path() + ";", "-Prepara: Backup XML;"},
       "DADOS.FBK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.modo != "2") Parametro("BackupGbak", c.modo);
    Session.ConDADOS.Params().SetValue("Database", servidor);
    Mark();

    ASSERT_TRUE(Executa({pasta, "Modo" + c.modo})) << Log();

    const Lines lines = LogLines();
    const auto inicio = std::find(lines.begin(), lines.end(), c.linhas.front());
    ASSERT_LE(inicio + static_cast<std::ptrdiff_t>(c.linhas.size()), lines.end());
    EXPECT_EQ(Lines(inicio, inicio + static_cast<std::ptrdiff_t>(c.linhas.size())), c.linhas);
    EXPECT_EQ(RunTool("unzip", {"-Z1", pasta + "Modo" + c.modo + ".zip"}).StdOut, c.entrada + "\n");
  }
  // The copy opens as a database of its own holding what the live one held, and the live
  // one is out of its backup lock.
  const std::string extraido = Ferramentas.Path() + "copia/";
  ASSERT_TRUE(RunTool("unzip", {"-q", pasta + "Modo2.zip", "-d", extraido}).Succeeded());
  EXPECT_EQ(DatabaseSnapshot(extraido + "DADOS.FDB"), original);
  EXPECT_EQ(Dados.Value("SELECT MON$BACKUP_STATE FROM MON$DATABASE"), "0");
  EXPECT_FALSE(fs::exists(Dados.Path() + ".delta"));
}

TEST(BackupNamesTest, OnlyAHostPrefixedPathHasALocalPathToRetry) {
  const std::pair<std::string, std::string> cases[] = {
      {"servidor:/srv/base/DADOS.FDB", "/srv/base/DADOS.FDB"},
      {"servidor/3050:/srv/base/DADOS.FDB", "/srv/base/DADOS.FDB"},
      {"10.0.0.5:/srv/base/DADOS.FDB", "/srv/base/DADOS.FDB"},
      {"/srv/base/DADOS.FDB", ""},
      {"/srv/a:b/DADOS.FDB", ""},
      {"C:\\Base\\DADOS.FDB", ""},
      {"inet://servidor/srv/base/DADOS.FDB", ""},
      {"servidor:dados", ""},
      {"DADOS.FDB", ""},
  };
  for (const auto& [path, local] : cases) EXPECT_EQ(LocalDatabasePath(path), local) << path;
  EXPECT_EQ(XmlDatabasePath("/srv/Base/dados.fdb"), "/srv/Base/XML.FDB");
  EXPECT_EQ(XmlDatabasePath("servidor:/srv/DADOS.FDB"), "servidor:/srv/XML.FDB");
}

}  // namespace
