/*
 * Checks the three schedule enumerations against their text forms and their descriptions.
 * CountNamed converts each number from 0 to 63 to text and counts the numbers that get a name. For
 * each named number it requires that reading the name back gives the same number and that the name
 * fits the given column width. The other tests pin chosen numbers to exact enumerator names. They
 * also show that reading ignores letter case but not extra characters, that numbers without a
 * value give empty text, and which values carry a description.
 */
#include "schedule/UnitTarefa.Tipos.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every number 0..63 that names a value, with its text form; the round trip through the
// text must give the number back, so a name listed twice or under the wrong number fails.
template <typename E>
int CountNamed(std::string (*toStr)(E), E (*strTo)(const std::string&), std::size_t maxWidth) {
  int named = 0;
  // Numbers from 64 up are never converted, so a value named there would go uncounted and the
  // expected totals below would not match.
  for (int n = 0; n < 64; ++n) {
    const std::string name = toStr(static_cast<E>(n));
    // An empty text marks a number that names no value, as NumbersThatNameNoValueHaveNoTextForm
    // checks, so gaps are skipped instead of read back.
    if (name.empty()) continue;
    ++named;
    // Comparing against n catches two numbers sharing one name: the later one would read back as
    // the earlier number.
    EXPECT_EQ(strTo(name), n) << name;
    EXPECT_LE(name.size(), maxWidth) << name << " does not fit its column";
  }
  return named;
}

TEST(TarefaTipos, EveryValueHasOneNameThatFitsItsColumnAndReadsBack) {
  // The counts agree with the gaps tested further down. Task types have 22 named numbers, with
  // ttaEgg at 21. Scheduling types have 6, with 6 itself unnamed. Commands have 43: the 46 numbers
  // from 0 up to cmdEggLoveYou at 45, less the unnamed 1, 31 and 32.
  EXPECT_EQ(CountNamed<TTipoTarefa>(TipoTarefaToStr, StrToTipoTarefa, 31), 22);
  EXPECT_EQ(CountNamed<TTipoAgendamento>(TipoAgendamentoToStr, StrToTipoAgendamento, 31), 6);
  EXPECT_EQ(CountNamed<TComando>(ComandoToStr, StrToComando, 42), 43);
}

TEST(TarefaTipos, TextFormsAreTheEnumeratorNamesUnderTheirNumbers) {
  struct Caso {
    int Valor;
    std::string Nome;
  };
  for (const Caso& c : {Caso{0, "ttaNenhum"}, Caso{5, "ttaBackup"}, Caso{13, "ttaFechamentoMensal"},
                        Caso{18, "ttaDFe"}, Caso{21, "ttaEgg"}})
    EXPECT_EQ(TipoTarefaToStr(static_cast<TTipoTarefa>(c.Valor)), c.Nome);
  for (const Caso& c : {Caso{1, "tagUnico"}, Caso{2, "tagDiario"}, Caso{4, "tagMensal"}, Caso{5, "tagAnual"}})
    EXPECT_EQ(TipoAgendamentoToStr(static_cast<TTipoAgendamento>(c.Valor)), c.Nome);
  for (const Caso& c : {Caso{2, "cmdDepApresentacaoClienteEnviarMensagem"}, Caso{4, "cmdBackupExecutar"},
                        Caso{6, "cmdBackupEnviarEmail"}, Caso{30, "cmdInventarioAnualEnviarEmail"},
                        Caso{33, "cmdApiTirselEnviarComando"}, Caso{36, "cmdBackupEnviarNuvem"},
                        Caso{37, "cmdBackupGerarCopia"}, Caso{39, "cmdBackupRestaurar"},
                        Caso{40, "cmdBackupRestaurarZip"}, Caso{43, "cmdApiWhatsappChecarNumero"},
                        Caso{45, "cmdEggLoveYou"}})
    EXPECT_EQ(ComandoToStr(static_cast<TComando>(c.Valor)), c.Nome);
}

// Names are matched whole, without regard to letter case. A trailing space, an extra letter or an
// unknown word gives -1 instead of the nearest value.
TEST(TarefaTipos, ReadingIgnoresLetterCaseAndGivesMinusOneForUnknownTexts) {
  EXPECT_EQ(StrToComando("CMDBACKUPEXECUTAR"), cmdBackupExecutar);
  EXPECT_EQ(StrToTipoAgendamento("TagDiario"), tagDiario);
  EXPECT_EQ(StrToComando(""), -1);
  EXPECT_EQ(StrToComando("cmdBackupExecutar "), -1);
  EXPECT_EQ(StrToTipoTarefa("ttaBackups"), -1);
  EXPECT_EQ(StrToTipoAgendamento("tagSemanalmente"), -1);
  // The result is -1 and not ttaNenhum, so an unknown text is not mistaken for the valid zero
  // value.
  EXPECT_NE(StrToTipoTarefa("nada"), ttaNenhum);
}

TEST(TarefaTipos, NumbersThatNameNoValueHaveNoTextForm) {
  for (int n : {-1, 1, 31, 32, 46})
    EXPECT_EQ(ComandoToStr(static_cast<TComando>(n)), "") << n;
  EXPECT_EQ(TipoTarefaToStr(static_cast<TTipoTarefa>(-1)), "");
  EXPECT_EQ(TipoAgendamentoToStr(static_cast<TTipoAgendamento>(6)), "");
}

// An empty string means no description: ttaEgg, ttaDepLog, cmdBackupExecutar, cmdArquivoLimparLog,
// cmdNenhum and an out-of-range task type each give one.
TEST(TarefaTipos, Descriptions) {
  struct CasoTarefa {
    TTipoTarefa Tipo;
    std::string Descricao;
  };
  for (const CasoTarefa& c : {CasoTarefa{ttaNenhum, "Nenhuma"}, CasoTarefa{ttaRegistro, "Registro de dados"},
                              CasoTarefa{ttaArquivo, "Arquivo(s) do sistema"},
                              CasoTarefa{ttaBackup, "Backup de segurança"},
                              CasoTarefa{ttaFechamentoMensal, "Fechamento mensal"},
                              CasoTarefa{ttaInventarioAnual, "Inventário anual"},
                              CasoTarefa{ttaApiTirsel, "Comando: Tirsel"},
                              CasoTarefa{ttaApiWhatsapp, "Envio de mensagens Whatsapp"},
                              CasoTarefa{ttaNotificacao, "Envio e verificação de notificações do sistema"},
                              CasoTarefa{ttaDFe, "Distribuição de DFe"}, CasoTarefa{ttaEgg, ""},
                              CasoTarefa{ttaDepLog, ""}, CasoTarefa{static_cast<TTipoTarefa>(-1), ""}})
    EXPECT_EQ(DescricaoFromTipoTarefa(c.Tipo), c.Descricao) << c.Tipo;

  struct CasoComando {
    TComando Comando;
    std::string Descricao;
  };
  for (const CasoComando& c : {CasoComando{cmdArquivoVerificar, "Arquivo: Verificar"},
                               CasoComando{cmdArquivoBaixar, "Arquivo: Baixar"},
                               CasoComando{cmdArquivoInstalar, "Arquivo: Instalar"},
                               CasoComando{cmdArquivoEnviarAviso, "Arquivo: Enviar mensagem"},
                               CasoComando{cmdArquivoEnviarEmail, "Arquivo: Enviar email"},
                               CasoComando{cmdBackupExecutar, ""}, CasoComando{cmdArquivoLimparLog, ""},
                               CasoComando{cmdNenhum, ""}})
    EXPECT_EQ(DescricaoFromComando(c.Comando), c.Descricao) << c.Comando;
}

}  // namespace
