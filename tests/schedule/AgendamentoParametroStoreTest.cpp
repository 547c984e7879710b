/*
 * Checks that TDataAgendamento's parameter writers add one row to TAREFA_AGENDAMENTO_PARAMETRO per
 * call, with each typed writer filling only its own value column, and that each call logs its
 * arguments and its outcome. Tests read the rows back through a fixed query, and the log through
 * the fixture's Mark and LogLines, so each test sees only the lines it wrote.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "schedule/TarefaSessao.h"
#include "schedule/UnitTarefa.Agendamento.Data.h"

namespace {

using Strings = std::vector<std::string>;

// Adds a read-back of the parameter rows and the object under test, which is built on the
// fixture's session; the base class has already constructed that session.
class AgendamentoParametroStoreTest : public TarefaSessaoTest {
 protected:
  // Every value column of the schedule row's parameters in stored order; NULL reads "null",
  // a text in brackets so an empty text differs from NULL.
  Rows Parametros(int id) const {
    // Every case below expects VFLOAT and VALOR to stay null.
    return Db.Query(
        "SELECT NOME, COALESCE('[' || VSTRING || ']', 'null'), COALESCE(CAST(VINTEGER AS VARCHAR(12)), 'null'), "
        "COALESCE(CAST(VDATE AS VARCHAR(12)), 'null'), COALESCE(CAST(VTIME AS VARCHAR(16)), 'null'), "
        "COALESCE(CAST(VDATETIME AS VARCHAR(30)), 'null'), COALESCE('[' || CAST(VTEXT AS VARCHAR(200)) || ']', 'null'), "
        "COALESCE(CAST(VFLOAT AS VARCHAR(30)), 'null'), COALESCE(VALOR, 'null') "
        "FROM TAREFA_AGENDAMENTO_PARAMETRO WHERE ID_AGENDAMENTO = " +
        std::to_string(id));
  }

  TDataAgendamento Tarefa{nullptr, &Session};
};

TEST_F(AgendamentoParametroStoreTest, EachVariantFillsOnlyItsOwnColumn) {
  // The 123 ms are stored to ten-thousandths of a second, so they read back as ".1230".
  const TDateTime momento = EncodeDateTime(2024, 5, 17, 8, 30, 15, 123);
  struct Caso {
    std::function<bool(TDataAgendamento&, int)> Registra;
    Strings Linha;
  };
  // The apostrophes, accents and newline reach the table unchanged, and the empty ARQUIVO text is
  // stored as an empty text, "[]", not as NULL.
  const std::vector<Caso> casos = {
      {[](TDataAgendamento& t, int id) { return t.RegistraAgendamentoParametroString(id, "CAMINHO", "/Backup/d'água/"); },
       {"CAMINHO", "[/Backup/d'água/]", "null", "null", "null", "null", "null", "null", "null"}},
      {[](TDataAgendamento& t, int id) { return t.RegistraAgendamentoParametroString(id, "ARQUIVO", ""); },
       {"ARQUIVO", "[]", "null", "null", "null", "null", "null", "null", "null"}},
      {[](TDataAgendamento& t, int id) { return t.RegistraAgendamentoParametroInteger(id, "DADOS", -7); },
       {"DADOS", "null", "-7", "null", "null", "null", "null", "null", "null"}},
      {[=](TDataAgendamento& t, int id) { return t.RegistraAgendamentoParametroDate(id, "DATA", momento); },
       {"DATA", "null", "null", "2024-05-17", "null", "null", "null", "null", "null"}},
      {[=](TDataAgendamento& t, int id) { return t.RegistraAgendamentoParametroTime(id, "HORA", momento); },
       {"HORA", "null", "null", "null", "08:30:15.1230", "null", "null", "null", "null"}},
      {[=](TDataAgendamento& t, int id) { return t.RegistraAgendamentoParametroDateTime(id, "MOMENTO", momento); },
       {"MOMENTO", "null", "null", "null", "null", "2024-05-17 08:30:15.1230", "null", "null", "null"}},
      {[](TDataAgendamento& t, int id) { return t.RegistraAgendamentoParametroText(id, "LISTA", "linha 1\nlinha 'dois' à vista"); },
       {"LISTA", "null", "null", "null", "null", "null", "[linha 1\nlinha 'dois' à vista]", "null", "null"}},
  };
  for (std::size_t i = 0; i < casos.size(); ++i) {
    // Ids 1 to 7, one per case, so each read-back finds only that case's row.
    const int id = static_cast<int>(i) + 1;
    ASSERT_TRUE(casos[i].Registra(Tarefa, id)) << casos[i].Linha[0];
    EXPECT_EQ(Parametros(id), Rows{casos[i].Linha});
  }
}

// In the log, dates appear as day/month/year and times carry three-digit milliseconds, unlike the
// stored form. Each call writes an entry line, one line per argument, a "= Sim" result line and a
// closing line.
TEST_F(AgendamentoParametroStoreTest, LogsTheArgumentsWithTheValueInItsDisplayForm) {
  const TDateTime momento = EncodeDateTime(2024, 5, 17, 8, 30, 15, 123);
  Tarefa.RegistraAgendamentoParametroInteger(1, "ABRE", 0);  // opens the connection before the lines read
  struct Caso {
    std::function<bool()> Registra;
    std::string Metodo, Valor;
  };
  for (const Caso& c :
       {Caso{[&] { return Tarefa.RegistraAgendamentoParametroString(9, "EMAIL_ENDERECO", "a@b.com"); },
             "RegistraAgendamentoParametroString", "a@b.com"},
        Caso{[&] { return Tarefa.RegistraAgendamentoParametroInteger(9, "EMAIL_ENDERECO", 12); },
             "RegistraAgendamentoParametroInteger", "12"},
        Caso{[&] { return Tarefa.RegistraAgendamentoParametroDate(9, "EMAIL_ENDERECO", momento); },
             "RegistraAgendamentoParametroDate", "17/05/2024"},
        Caso{[&] { return Tarefa.RegistraAgendamentoParametroTime(9, "EMAIL_ENDERECO", momento); },
             "RegistraAgendamentoParametroTime", "08:30:15.123"},
        Caso{[&] { return Tarefa.RegistraAgendamentoParametroDateTime(9, "EMAIL_ENDERECO", momento); },
             "RegistraAgendamentoParametroDateTime", "17/05/2024 08:30:15.123"},
        Caso{[&] { return Tarefa.RegistraAgendamentoParametroText(9, "EMAIL_ENDERECO", "texto"); },
             "RegistraAgendamentoParametroText", "texto"}}) {
    // Records the log's current size, so LogLines returns only this call's six lines.
    Mark();
    ASSERT_TRUE(c.Registra());
    EXPECT_EQ(LogLines(), (Strings{"DataTarefa." + c.Metodo + ":", "-FIdAgendamento = 9;",
                                   "-FParametro = EMAIL_ENDERECO;", "-FValor = " + c.Valor + ";",
                                   "DataTarefa." + c.Metodo + " = Sim;", "DataTarefa." + c.Metodo + ";"}));
  }
}

// No uniqueness is kept on schedule and name: both rows are stored and read back in insertion
// order.
TEST_F(AgendamentoParametroStoreTest, ANameAddedTwiceIsStoredTwiceInOrder) {
  ASSERT_TRUE(Tarefa.RegistraAgendamentoParametroString(5, "CAMINHO", "/um/"));
  ASSERT_TRUE(Tarefa.RegistraAgendamentoParametroString(5, "CAMINHO", "/dois/"));
  const Rows linhas = Parametros(5);
  ASSERT_EQ(linhas.size(), 2u);
  EXPECT_EQ(linhas[0][1], "[/um/]");
  EXPECT_EQ(linhas[1][1], "[/dois/]");
}

TEST_F(AgendamentoParametroStoreTest, ALongTextIsStoredWhole) {
  const std::string trecho = "Olá, 'mundo' ";  // 13 characters
  std::string texto;
  // 8000 pieces of 13 characters make 104000 characters. The accented letter counts once, since
  // CHAR_LENGTH counts characters rather than bytes.
  for (int i = 0; i < 8000; ++i) texto += trecho;  // beyond the engine's 64 KB limit for a literal
  Mark();
  // On failure the message shows the line just before the closing one, which for a failed call is
  // its "-Erro = " line.
  ASSERT_TRUE(Tarefa.RegistraAgendamentoParametroText(3, "MENSAGEM", texto)) << LogLines().end()[-2];
  // Starting at 103975 reads the last 26 characters (104000 - 103975 + 1), which are exactly the
  // final two pieces, so the tail arrived intact.
  EXPECT_EQ(Db.Query("SELECT CHAR_LENGTH(VTEXT), CAST(SUBSTRING(VTEXT FROM 103975 FOR 30) AS VARCHAR(30)) "
                     "FROM TAREFA_AGENDAMENTO_PARAMETRO WHERE ID_AGENDAMENTO = 3"),
            (Rows{{"104000", trecho + trecho}}));
}

TEST_F(AgendamentoParametroStoreTest, AValueTooWideForItsColumnIsRefusedAndLogged) {
  Mark();
  // A 129-character path is too wide for its column, and the call returns false rather than
  // throwing.
  EXPECT_FALSE(Tarefa.RegistraAgendamentoParametroString(4, "CAMINHO", std::string(129, 'x')));
  const Strings linhas = LogLines();
  ASSERT_GE(linhas.size(), 2u);
  // rfind from position 0 tests whether the line starts with "-Erro = ". No "= Sim" line comes
  // between it and the closing line, and no row is left behind.
  EXPECT_EQ(linhas[linhas.size() - 2].rfind("-Erro = ", 0), 0u) << linhas[linhas.size() - 2];
  EXPECT_EQ(linhas.back(), "DataTarefa.RegistraAgendamentoParametroString;");
  EXPECT_TRUE(Parametros(4).empty());
}

}  // namespace
