// The closing's mail: its archives to the company and its accountant.
#include <filesystem>

#include "commands/MesFechamento.h"
#include "commands/UnitSuporte.Data.h"
#include "mail/UnitEmail.Data.h"
#include "runtime/LogLines.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"

bool TDataSuporte::ComandoEnviaEmailFechamentoMensal(int FIdFechamento) {
  LogScope log(Name(), "ComandoEnviaEmailFechamentoMensal");
  log.Value("FIdFechamento", FIdFechamento);
  TDataSession& sessao = Sessao();

  log.Verifica("Dados do fechamento");
  const auto fechamento = SelectSQL(
      sessao.ConDADOS, "SELECT * FROM SISTEMA_FECHAMENTO WHERE ID_FECHAMENTO = :ID_FECHAMENTO;", {FIdFechamento});
  if (fechamento->IsEmpty()) {
    log.Line("-Registro de fechamento não encontrado;");
    return false;
  }
  // REFERENCIA is parsed back into a month, so the subject and text use its MesAno form rather
  // than the stored text.
  const std::string mes = TMesFechamento::DoTexto(fechamento->FieldByName("REFERENCIA").AsString()).MesAno();
  std::string assunto = mes;
  std::string texto = "Fechamento mensal referente ao mês de ";
  texto.append(mes);

  log.Verifica("Arquivo(s) para envio");
  std::vector<TArquivoFechamento> arquivos;
  const auto anexos =
      SelectSQL(sessao.ConDADOS, "SELECT * FROM SISTEMA_FECHAMENTO_ARQUIVO WHERE ID_FECHAMENTO = :ID_FECHAMENTO;",
                {FIdFechamento});
  // The attachments are the paths recorded at closing. Whether those files still exist is not
  // checked here.
  for (anexos->First(); !anexos->Eof(); anexos->Next()) {
    const std::string caminho = anexos->FieldByName("ARQUIVO").AsString();
    arquivos.push_back({std::filesystem::path(caminho).filename().string(), caminho});
  }

  TPessoa empresa, contador;
  // The company and accountant are read again now, so the current addresses are used.
  DadosEmpresaContador(log, empresa, contador);
  log.Prepara("Dados do email");
  assunto.append(" - ").append(empresa.Nome);
  // CRLF line ends separate the lines of the body.
  texto.append(".\r\n\r\n")
      .append(empresa.Nome)
      .append(" - ")
      .append(empresa.Fantasia)
      .append("\r\nCNPJ: ")
      .append(empresa.CNPJCPF)
      .append("\r\nInscrição: ")
      .append(empresa.IE)
      .append("\r\n");

  log.Executa("Envio do email");
  TDataEmail email(this, &sessao);
  email.NovoEmail();
  email.RegistraTexto(texto, true);
  email.RegistraAssunto(assunto);
  // The company's first address is the recipient and the rest are copies. With no company address,
  // the message has only copies.
  for (std::size_t i = 0; i < empresa.Emails.size(); ++i) {
    if (i == 0)
      email.RegistraEndereco(empresa.Emails[i]);
    else
      email.RegistraEndCopia(empresa.Emails[i]);
  }
  for (const std::string& endereco : contador.Emails) email.RegistraEndCopia(endereco);
  for (const TArquivoFechamento& arquivo : arquivos) email.RegistraAnexo(arquivo.Nome, arquivo.Caminho);
  // Only the false result of EnviaEmail is handled here.
  if (!email.EnviaEmail()) {
    log.Line("-Email não enviado;");
    return false;
  }
  log.Result("Sim");
  return true;
}
