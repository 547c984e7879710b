/*
 * Tests TDataBackup's gbak backup and restore against a real Firebird database and against shell
 * scripts that stand in for gbak. The tool's path is set through the BackupGbakExec parameter.
 * Each run is preceded by Mark, and LogLines reads back only DataBackup's blocks from that mark.
 * Scripts take their output file from the last argument, so they can write, shrink or remove it,
 * and they record arguments or environment in files beside themselves. Checks cover the logged
 * steps, file permissions, what stays in the output folder, and whether the dump restores to equal
 * data.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "FirebirdDatabase.h"
#include "backup/GbakTool.h"
#include "backup/UnitBackup.Data.h"
#include "runtime/Log.h"
#include "session/UnitSession.Parametro.Data.h"
#include "support/DatabaseSnapshot.h"
#include "support/OwnLogLines.h"
#include "support/PrivateTmpfs.h"
#include "support/SessionFixture.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

class GbakTest : public SessionFixture {
 protected:
  // Marks the log before each test, so the test's first run reads from here.
  void SetUp() override { Mark(); }
  // Later reads of the log start here.
  void Mark() { FMark = Log().size(); }

  // The day's log since the test began, without moments and dash filling, and without
  // the blocks of other modules nested in ours (the parameter reads).
  Lines LogLines() const {
    // Only lines that start with "DataBackup." open a block that is kept.
    return OwnLogLines(Log(), FMark, [](const std::string& line) { return line.rfind("DataBackup.", 0) == 0; });
  }

  // An executable shell script standing in for gbak; $out is the file gbak is told to write.
  std::string Gbak(const std::string& name, const std::string& body) const {
    const std::string path = Saida.Path() + name;
    // The empty loop leaves $out set to the last argument, which is the file gbak writes in both
    // backup and restore.
    WriteFileText(path, "#!/bin/sh\nfor out; do :; done\n" + body + "\n");
    // Without execute permission FindGbak passes over the script.
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }
  // Stored among the session's parameters, where the backup looks up its tool.
  void UsaGbak(const std::string& path) { Session.Parametros().GravaParametro("BackupGbakExec", path); }

  static Lines FolderContent(const std::string& folder) {
    Lines names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // Sorted, so comparisons do not depend on directory order.
    std::sort(names.begin(), names.end());
    return names;
  }

  TempFolder Saida;
  // One object serves every run within a test.
  TDataBackup Backup{nullptr, &Session};

 private:
  std::size_t FMark = 0;
};

TEST_F(GbakTest, ADumpRestoresIntoADatabaseWithTheSameRowsAndGenerators) {
  // Accented text, the euro sign, a 3000-character text, fractional seconds, a float and a
  // generator at 41, so the final comparison covers these types and generators.
  Dados.Run("INSERT INTO TAREFA_AGENDAMENTO_PARAMETRO (ID_AGENDAMENTO, NOME, VSTRING, VTEXT, VDATETIME, VFLOAT) "
            "VALUES (7, 'ARQUIVO', 'Terça', 'Relatório de ação: çãõ € ' || LPAD('', 3000, 'x'), "
            "'2024-05-15 10:05:00.123', 12.3456);\n"
            "SET GENERATOR GEN_ID_BACKUP TO 41;");
  // The configured tool is missing, so the standard place serves; the setting stays.
  UsaGbak("/nao/existe/gbak");
  const std::string fbk = Saida.Path() + "DADOS.FBK";

  // The session's own database is dumped while it is open.
  ASSERT_TRUE(Backup.GbakBackup(Dados.Path(), fbk)) << Log();
  const std::int64_t dump = static_cast<std::int64_t>(fs::file_size(fbk));
  EXPECT_EQ(LogLines(), (Lines{"DataBackup.GbakBackup:", "-FArquivoFDB = " + Dados.Path() + ";",
                               "-FArquivoFBK = " + fbk + ";",
                               "-GBak configurado não encontrado = /nao/existe/gbak; usado /usr/bin/gbak;",
                               "-Executa: GBak;", "-Verifica: Arquivo FBK gerado;",
                               "-Tamanho arquivo FBK = " + std::to_string(dump) + ";", "DataBackup.GbakBackup = Sim;",
                               "DataBackup.GbakBackup;"}));
  // The dump is left readable and writable by its owner only.
  EXPECT_EQ(fs::status(fbk).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // The fallback is not written back, so the setting still holds the missing path.
  EXPECT_EQ(Dados.Value("SELECT VALOR FROM CONFIG_PARAMETRO WHERE PARAMETRO = 'BackupGbakExec'"), "/nao/existe/gbak");
  // The session had the database open when gbak ran, and goes on working after it.
  EXPECT_NO_THROW(Session.ConDADOS.Execute("SELECT COUNT(*) FROM PESSOAS"));

  const std::string fdb = Saida.Path() + "RESTAURADO.FDB";
  // The restore is read from a new mark. Its two "Verifica" lines have no leading dash.
  Mark();
  ASSERT_TRUE(Backup.GbakRestore(fbk, fdb)) << Log();
  EXPECT_EQ(LogLines(), (Lines{"DataBackup.GbakRestore:", "-FArquivoFBK = " + fbk + ";", "-FArquivoFDB = " + fdb + ";",
                               "Verifica: Arquivo FDB;", "Verifica: Gbak.exe;",
                               "-GBak configurado não encontrado = /nao/existe/gbak; usado /usr/bin/gbak;",
                               "-Executa: GbakRestore;",
                               "-Verifica: Arquivo FDB gerado;",
                               "-Tamanho arquivo FDB = " + std::to_string(fs::file_size(fdb)) + ";",
                               "DataBackup.GbakRestore = Sim;", "DataBackup.GbakRestore;"}));
  // Only the dump and the restored database remain in the folder.
  EXPECT_EQ(FolderContent(Saida.Path()), (Lines{"DADOS.FBK", "RESTAURADO.FDB"})) << "no partial file stays";

  const auto original = DatabaseSnapshot(Dados.Path());
  // The original must hold the 2 PESSOAS rows and the inserted parameter row before it is compared
  // with the restored copy.
  ASSERT_EQ(original.at("PESSOAS").size(), 2u);
  ASSERT_EQ(original.at("TAREFA_AGENDAMENTO_PARAMETRO").size(), 1u);
  EXPECT_EQ(DatabaseSnapshot(fdb), original);
}

TEST_F(GbakTest, TheLoginReachesGbakThroughItsEnvironmentOnly) {
  // Each database gets its own password in the config file.
  WriteConfigIni("[DADOS]\nDatabase=" + Dados.Path() + "\nPassword=SenhaDados-1\n[XML]\nDatabase=" + XmlPath +
                 "\nPassword=SenhaXml-2\n");
  Session.ConXML.Execute("SELECT 1 FROM RDB$DATABASE");
  // The script writes each argument on its own line and the ISC_USER and ISC_PASSWORD pair, then
  // runs the real gbak with the same arguments.
  UsaGbak(Gbak("gbak-registra", "printf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/argumentos\"\n"
                                "printf '%s %s\\n' \"$ISC_USER\" \"$ISC_PASSWORD\" >> \"$(dirname \"$0\")/login\"\n"
                                "exec /usr/bin/gbak \"$@\""));

  ASSERT_TRUE(Backup.GbakBackup(Dados.Path(), Saida.Path() + "DADOS.FBK")) << Log();
  ASSERT_TRUE(Backup.GbakBackup(XmlPath, Saida.Path() + "XML.FBK")) << Log();
  ASSERT_TRUE(Backup.GbakRestore(Saida.Path() + "XML.FBK", XmlPath + ".novo")) << Log();

  // Three runs give three logins; the restore to XmlPath + ".novo" logs in with the DADOS
  // password.
  EXPECT_EQ(ReadFileText(Saida.Path() + "login"), "SYSDBA SenhaDados-1\nSYSDBA SenhaXml-2\nSYSDBA SenhaDados-1\n");
  const std::string arguments = ReadFileText(Saida.Path() + "argumentos");
  // Neither the user nor a password may appear among the arguments, and no password may appear in
  // the log.
  EXPECT_EQ(arguments.find("Senha"), std::string::npos) << arguments;
  EXPECT_EQ(arguments.find("SYSDBA"), std::string::npos) << arguments;
  // The file starts with the first run's "-B" and database, each on its own line.
  EXPECT_EQ(arguments.rfind("-B\n" + Dados.Path() + "\n", 0), 0u) << arguments;
  EXPECT_NE(arguments.find("-R\n" + Saida.Path() + "XML.FBK\n"), std::string::npos) << arguments;
  EXPECT_EQ(Log().find("Senha"), std::string::npos);
}

TEST_F(GbakTest, AHostPrefixedDatabasePathReachesGbakUnchanged) {
  // In the file route's order (-B, database, file), $2 is the database. Writing 2 bytes makes the
  // run count as a success.
  UsaGbak(Gbak("gbak-host", "printf '%s' \"$2\" > \"$(dirname \"$0\")/banco\"; printf ab > \"$out\""));
  EXPECT_TRUE(Backup.GbakBackup("servidor:/srv/base/DADOS.FDB", Saida.Path() + "DADOS.FBK")) << Log();
  EXPECT_EQ(ReadFileText(Saida.Path() + "banco"), "servidor:/srv/base/DADOS.FDB");
}

TEST_F(GbakTest, ADumpCountsOnlyWhenGbakSucceedsAndLeavesAtLeastTwoBytes) {
  struct Case {
    const char* name;
    const char* body;
    bool result;
    Lines after;  // the lines after "-Executa: GBak;"
  };
  // Each body runs in place of gbak. The cases show tabs and line breaks folded into single
  // spaces, the password masked as *** even when repeated on stdout, and a kill reported by its
  // signal rather than an exit code. 1 byte is too small and 2 bytes is enough.
  const Case cases[] = {
      {"exits 1 after writing 2 bytes", "printf ab > \"$out\"; echo 'gbak: ERROR: sem acesso' >&2; exit 1", false,
       {"-GBak terminou com o código de saída = 1;", "-Erro = gbak: ERROR: sem acesso;"}},
      {"says why on stdout only, as gbak does on a full disk",
       "printf ab > \"$out\"; printf 'Done with volume #1\\tPress return\\n\\tName: \\n\\nERROR: Backup incomplete\\n'; "
       "exit 1",
       false,
       {"-GBak terminou com o código de saída = 1;", "-Erro = Done with volume #1 Press return Name: ERROR: Backup incomplete;"}},
      {"repeats the password", "echo \"gbak: ERROR: login $ISC_USER/$ISC_PASSWORD\" >&2; echo \"$ISC_PASSWORD\"; exit 1", false,
       {"-GBak terminou com o código de saída = 1;", "-Erro = gbak: ERROR: login SYSDBA/*** ***;"}},
      {"is killed", "printf ab > \"$out\"; kill -9 $$", false, {"-GBak interrompido pelo sinal = 9;"}},
      {"leaves 1 byte", "printf a > \"$out\"", false,
       {"-Verifica: Arquivo FBK gerado;", "-Tamanho arquivo FBK = 1;", "-Tamanho do arquivo FBK inválido;"}},
      {"removes its output", "rm \"$out\"", false,
       {"-Verifica: Arquivo FBK gerado;", "-Arquivo FBK = {fbk} não existente;"}},
      {"leaves 2 bytes", "printf ab > \"$out\"", true,
       {"-Verifica: Arquivo FBK gerado;", "-Tamanho arquivo FBK = 2;", "DataBackup.GbakBackup = Sim;"}},
  };
  const std::string fbk = Saida.Path() + "dump/DADOS.FBK";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UsaGbak(Gbak("gbak", c.body));
    // A stale dump exists before every run, so the replace line is always logged and a failure has
    // to remove it.
    WriteFileText(fbk, "dump da semana passada");
    Mark();
    EXPECT_EQ(Backup.GbakBackup(Dados.Path(), fbk), c.result);

    Lines expected{"DataBackup.GbakBackup:", "-FArquivoFDB = " + Dados.Path() + ";", "-FArquivoFBK = " + fbk + ";",
                   "-Arquivo FBK = " + fbk + " jà existente, o sistema irá substituir;", "-Executa: GBak;"};
    for (std::string line : c.after) {
      // Only the first "{fbk}" is replaced by the dump's path.
      if (const auto at = line.find("{fbk}"); at != std::string::npos) line.replace(at, 5, fbk);
      expected.push_back(line);
    }
    expected.push_back("DataBackup.GbakBackup;");
    EXPECT_EQ(LogLines(), expected);
    // After a failure the folder is empty, with neither the old dump nor a partial one.
    EXPECT_EQ(FolderContent(Saida.Path() + "dump"), c.result ? Lines{"DADOS.FBK"} : Lines{});
    if (c.result) {
      EXPECT_EQ(ReadFileText(fbk), "ab");
    }
  }
}

TEST_F(GbakTest, RealGbakFailuresOnBadDatabasesLeaveNoDump) {
  // 64 KiB of one repeated byte, which is no database.
  WriteFileText(Saida.Path() + "CORROMPIDO.FDB", std::string(64 * 1024, '\x5a'));
  const std::string fbk = Saida.Path() + "dump/DADOS.FBK";
  fs::create_directories(Saida.Path() + "dump");
  for (const std::string& database : {Saida.Path() + "CORROMPIDO.FDB", Saida.Path() + "NAO_EXISTE.FDB"}) {
    SCOPED_TRACE(database);
    Mark();
    EXPECT_FALSE(Backup.GbakBackup(database, fbk));
    const Lines lines = LogLines();
    ASSERT_GE(lines.size(), 3u);
    // The block ends with the exit code, the error and the closing line.
    EXPECT_EQ(lines[lines.size() - 3], "-GBak terminou com o código de saída = 1;");
    EXPECT_EQ(lines[lines.size() - 2].rfind("-Erro = gbak: ERROR:", 0), 0u) << lines[lines.size() - 2];
    EXPECT_EQ(FolderContent(Saida.Path() + "dump"), Lines{});
  }
}

TEST_F(GbakTest, RealGbakOnAFullDiskLogsItsReasonAndLeavesNoDump) {
  const std::string cheio = Saida.Path() + "cheio/";
  fs::create_directories(cheio);
  // A 16 KiB tmpfs, too small for the dump. The test is skipped where a private mount cannot be
  // made.
  if (!MountTmpfs(cheio, "size=16k,mode=0700")) GTEST_SKIP() << "no private tmpfs here";
  EXPECT_FALSE(Backup.GbakBackup(Dados.Path(), cheio + "DADOS.FBK"));
  // Unmounted before any assertion can end the test.
  Unmount(cheio);
  const Lines lines = LogLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], "-GBak terminou com o código de saída = 1;");
  // gbak writes this on stdout, nothing on stderr.
  EXPECT_EQ(lines[lines.size() - 2].rfind("-Erro = ", 0), 0u) << lines[lines.size() - 2];
  EXPECT_NE(lines[lines.size() - 2].find("ERROR: Backup incomplete"), std::string::npos) << lines[lines.size() - 2];
}

TEST_F(GbakTest, ARestoreNeverReplacesAFileAndLeavesNothingWhenItFails) {
  const std::string fbk = Saida.Path() + "DADOS.FBK";
  const std::string fdb = Saida.Path() + "base/DADOS.FDB";
  WriteFileText(fbk, std::string(4096, '\x01'));

  // An existing database stays as it is, and gbak is not even started.
  UsaGbak(Gbak("gbak-marca", "touch \"$(dirname \"$0\")/executado\"; exit 1"));
  // The target database exists before the restore starts.
  WriteFileText(fdb, "banco em uso");
  Mark();
  EXPECT_FALSE(Backup.GbakRestore(fbk, fdb));
  EXPECT_EQ(LogLines(), (Lines{"DataBackup.GbakRestore:", "-FArquivoFBK = " + fbk + ";", "-FArquivoFDB = " + fdb + ";",
                               "Verifica: Arquivo FDB;", "-Arquivo FDB = " + fdb + " jà existente;",
                               "DataBackup.GbakRestore;"}));
  EXPECT_EQ(ReadFileText(fdb), "banco em uso");
  // The script would have left this marker, so its absence shows gbak never ran.
  EXPECT_FALSE(fs::exists(Saida.Path() + "executado"));
  // Removed, so the restores below meet no existing file.
  fs::remove(fdb);

  // A failing gbak, scripted or real on a dump that is no dump, leaves no database behind.
  for (const std::string& gbak : {Gbak("gbak-falha", "printf ab > \"$out\"; exit 1"), std::string("/usr/bin/gbak")}) {
    SCOPED_TRACE(gbak);
    UsaGbak(gbak);
    Mark();
    EXPECT_FALSE(Backup.GbakRestore(fbk, fdb));
    const Lines lines = LogLines();
    // The exit-code line is searched anywhere in the block rather than at a fixed place.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "-GBak terminou com o código de saída = 1;"), lines.end());
    // The partial file that "printf ab" wrote is gone as well.
    EXPECT_EQ(FolderContent(Saida.Path() + "base"), Lines{});
  }
}

TEST(GbakToolTest, TheConfiguredToolServesWhileItIsThereThenTheFirstStandardPlaceThatHoldsOne) {
  TempFolder folder;
  const auto program = [&](const std::string& name, fs::perms perms = fs::perms::owner_all) {
    WriteFileText(folder.Path() + name, "#!/bin/sh\n");
    fs::permissions(folder.Path() + name, perms);
    return folder.Path() + name;
  };
  const std::string configured = program("configurado");
  const std::string first = program("primeiro");
  const std::string second = program("segundo");
  const std::string notRunnable = program("sem-execucao", fs::perms::owner_read);
  fs::create_directories(folder.Path() + "pasta");
  const std::string missing = folder.Path() + "nao-existe";

  // The configured path serves while it is a runnable file.
  EXPECT_EQ(FindGbak(configured, {first, second}), configured);
  // A missing configured path falls through to the list, where the same missing entry is passed
  // over too.
  EXPECT_EQ(FindGbak(missing, {missing, first, second}), first);
  // A file without execute permission and a folder are both passed over. second comes before first
  // in this list, so second is chosen.
  EXPECT_EQ(FindGbak(notRunnable, {folder.Path() + "pasta", second, first}), second);
  // An empty setting and no usable place give an empty string.
  EXPECT_EQ(FindGbak("", {missing}), "");
  // /usr/bin/gbak heads the standard places, and it is the fallback seen in the logs above.
  EXPECT_EQ(GbakStandardPlaces().front(), "/usr/bin/gbak");
}

}  // namespace
