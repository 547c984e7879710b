/*
 * Tests the command that copies a recorded backup archive under an external root folder. Each test
 * records a SYSTEM_BACKUP row through Registra, runs Copia, which marks the log and calls
 * ComandoGeraCopiaBackup on a fresh TDataBackup, then reads only that command's log block through
 * LogLines. The clock is pinned to the morning after the backup. The target path is built from the
 * root, the company's name, Backup and the backup's year, month and day. Checks cover the result,
 * the logged steps, and the files left at the source and the target.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "backup/UnitBackup.Data.h"
#include "common/Clock.h"
#include "common/Sha256.h"
#include "support/OwnLogLines.h"
#include "support/SessionFixture.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

class CopiaBackupTest : public SessionFixture {
 protected:
  // Every test needs an open session, and the log is printed if it cannot start.
  void SetUp() override { ASSERT_TRUE(Session.SessionStart()) << Log(); }

  // A recorded backup of 31 January 2023 23:50 whose archive is at arquivo.
  void Registra(int id, const std::string& arquivo) {
    // DATAHORA fixes the backup's day, and the 2023/01/31 destination folders follow it.
    // CHECK_BASE is always 1 here.
    Dados.Run("INSERT INTO SYSTEM_BACKUP (ID_BACKUP, PATH, CHECK_BASE, DATAHORA) VALUES (" + std::to_string(id) +
              ", '" + arquivo + "', 1, '2023-01-31 23:50:00');");
  }
  bool Copia(int id, const std::string& raiz) {
    // The mark is taken before the command runs, so LogLines sees only this run even when a test
    // calls Copia twice.
    FMark = Log().size();
    // A new TDataBackup is built per call, with a null first argument, so nothing held on the
    // object carries from one run to the next; only the session is shared.
    TDataBackup backup(nullptr, &Session);
    return backup.ComandoGeraCopiaBackup(id, raiz);
  }
  Lines LogLines() const {
    // The predicate tells OwnLogLines which line opens the command's own block.
    return OwnLogLines(Log(), FMark, [](const std::string& line) { return line == "DataBackup.ComandoGeraCopiaBackup:"; });
  }

  TempFolder Origem;
  TempFolder Raiz;
  // The copy runs the day after the backup.
  ScopedClock Relogio{[] { return EncodeDateTime(2023, 2, 1, 8, 0, 0, 0); }};

 private:
  // Log size when Copia last ran; 0 until the first call.
  std::size_t FMark = 0;
};

TEST_F(CopiaBackupTest, TheArchiveLandsInTheCompanysFolderOfTheBackupsDayAndIsNeverOverwritten) {
  const std::string arquivo = Origem.Path() + "20230131235000.zip";
  // 22 bytes in all (4 + 18), the size checked again after the second run.
  WriteFileText(arquivo, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  Registra(5, arquivo);
  // The date folders come from the backup's DATAHORA, 2023-01-31, not from the clock's 2023-02-01.
  const std::string destino = Raiz.Path() + "Papelaria Ipê Comércio de Artigos Ltda/Backup/2023/01/31/";
  const std::string alvo = destino + "20230131235000.zip";

  ASSERT_TRUE(Copia(5, Raiz.Path())) << Log();
  // The source is hashed after the copy, and the log shows this hash for both the source and the
  // copy.
  const std::string sha = Sha256Of(ReadFileText(arquivo));
  EXPECT_EQ(LogLines(), (Lines{"DataBackup.ComandoGeraCopiaBackup:", "-FIdBackup = 5;",
                               "-FLocalCopia = " + Raiz.Path() + ";", "-Prepara: Dados do backup;",
                               "-Verifica: Local de destino;", "-Destino final da cópia = " + destino + ";",
                               "-Executa: Cópia externa do backup;", "-Verifica: SHA-256 do arquivo;",
                               "-SHA-256 do arquivo = " + sha + ";", "-SHA-256 da cópia = " + sha + ";",
                               "DataBackup.ComandoGeraCopiaBackup = Sim;", "DataBackup.ComandoGeraCopiaBackup;"}));
  EXPECT_EQ(ReadFileText(alvo), ReadFileText(arquivo));

  // Run again for the same backup, with the copy changed meanwhile: it stays as it is.
  WriteFileText(alvo, "alterado");
  // The root is given without its trailing slash this time and still leads to the same target, so
  // this run meets the existing copy and fails.
  EXPECT_FALSE(Copia(5, Raiz.Path().substr(0, Raiz.Path().size() - 1)));
  // The tenth line of the block names both files of the refused copy.
  EXPECT_EQ(LogLines()[9], "-Não foi possível gerar cópia do arquivo \"" + arquivo + "\" em \"" + alvo + "\";");
  EXPECT_EQ(ReadFileText(alvo), "alterado");
  // The source keeps its 22 bytes.
  EXPECT_EQ(ReadFileText(arquivo).size(), 22u);
}

TEST_F(CopiaBackupTest, AnArchiveThatNoLongerHasItsRecordedChecksumIsNotCopied) {
  const std::string arquivo = Origem.Path() + "d.zip";
  WriteFileText(arquivo, "o arquivo do backup");
  Registra(9, arquivo);
  const std::string alvo = Raiz.Path() + "Papelaria Ipê Comércio de Artigos Ltda/Backup/2023/01/31/d.zip";
  struct Caso {
    const char* name;
    std::string registrado;  // ARQUIVO_SHA256 of the backup's drill row
    bool copiado;
  };
  const std::string atual = Sha256Of("o arquivo do backup");
  // The first case records a hash of other content, so the archive's current hash differs and the
  // copy is refused; the second records the current hash and the copy goes through.
  for (const Caso& c : {Caso{"changed since the backup", Sha256Of("o arquivo como foi gerado"), false},
                        Caso{"as it was made", atual, true}}) {
    SCOPED_TRACE(c.name);
    // The drill table is emptied first, so each case sees only its own row.
    Dados.Run("DELETE FROM SYSTEM_BACKUP_VERIFICACAO; INSERT INTO SYSTEM_BACKUP_VERIFICACAO (ID_BACKUP, ARQUIVO, "
              "ARQUIVO_SHA256) VALUES (9, '" + arquivo + "', '" + c.registrado + "');");
    EXPECT_EQ(Copia(9, Raiz.Path()), c.copiado);
    // In the refused case no file may be left at the target either.
    EXPECT_EQ(fs::exists(alvo), c.copiado);
    const Lines lines = LogLines();
    if (!c.copiado) {
      // The line before the closing one carries both the current and the recorded hash.
      EXPECT_EQ(lines[lines.size() - 2], "-Arquivo \"" + arquivo + "\" alterado após o backup (SHA-256 " + atual +
                                             ", registrado " + c.registrado + "), cópia não gerada;");
    }
  }
}

TEST_F(CopiaBackupTest, WithoutACompanyRecordTheDateFoldersFollowTheRootDirectly) {
  const std::string arquivo = Origem.Path() + "b.zip";
  WriteFileText(arquivo, "zip");
  Registra(6, arquivo);
  // Removing person 1's records leaves no company name, so no name folder is made.
  Dados.Run("DELETE FROM PESSOA_REGISTRO WHERE ID_PESSOA = 1; DELETE FROM PESSOAS WHERE ID_PESSOA = 1;");
  ASSERT_TRUE(Copia(6, Raiz.Path())) << Log();
  // The root already ends in '/', so the path holds a double slash before Backup and still
  // resolves.
  EXPECT_EQ(ReadFileText(Raiz.Path() + "/Backup/2023/01/31/b.zip"), "zip");
}

TEST_F(CopiaBackupTest, AMissingRecordOrArchiveFailsWithItsLine) {
  // Id 7 is recorded with an archive that is never written; id 99 is never recorded.
  Registra(7, Origem.Path() + "sumiu.zip");
  struct Caso {
    int id;
    std::string linha;
  };
  for (const Caso& caso : {Caso{99, "-Backup não encontrado no registro;"},
                           Caso{7, "-Arquivo " + Origem.Path() + "sumiu.zip não encontrado;"}}) {
    SCOPED_TRACE(caso.id);
    EXPECT_FALSE(Copia(caso.id, Raiz.Path()));
    const Lines lines = LogLines();
    ASSERT_GE(lines.size(), 2u);
    // The line before the block's closing line gives the reason.
    EXPECT_EQ(lines[lines.size() - 2], caso.linha);
  }
}

TEST_F(CopiaBackupTest, ADestinationThatCannotBeMadeFails) {
  const std::string arquivo = Origem.Path() + "c.zip";
  WriteFileText(arquivo, "zip");
  Registra(8, arquivo);
  // A plain file is passed as the copy's root, so no destination folders can be made beneath it.
  WriteFileText(Raiz.Path() + "arquivo", "não é pasta");
  EXPECT_FALSE(Copia(8, Raiz.Path() + "arquivo"));
  const Lines lines = LogLines();
  EXPECT_EQ(lines[lines.size() - 2], "-Não foi possível verificar o local de destino final da cópia;");
}

}  // namespace
