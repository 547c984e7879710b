/*
 * Identifies this computer and keeps its rows in CONFIG_EQUIPAMENTO and CONFIG_EQUIPAMENTO_PC
 * current. DadosEquipamento gathers the name, the IPv4 address, the volume serial of the
 * executable's folder and the server flag into EquiptoPC. RegistroEquipamento then looks the
 * computer up by volume serial, updating the row or inserting a new one under a new identifier. It
 * stores that identifier back in EquiptoPC.
 */
#include "session/UnitSession.Equipamento.Data.h"

#include <filesystem>
#include <string>

#include "common/TextHelpers.h"
#include "platform/MachineIdentity.h"
#include "runtime/Folders.h"
#include "runtime/LogLines.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"

TDataSessionEquipamento::TDataSessionEquipamento(TDataSession& session)
    : TDataModule("DataSessionEquipamento"), FSession(session) {}

bool TDataSessionEquipamento::DadosEquipamento() {
  LogScope log(Name(), "DadosEquipamento");
  // Reset first, so a failed registration leaves 0 and not the identifier from the previous tick.
  EquiptoPC.IdEquipamento = 0;
  EquiptoPC.Nome = NomeMaquina();
  EquiptoPC.IPv4 = IPv4Maquina();
  EquiptoPC.Volume = SerialVolume(PastaExec());
  std::error_code ec;
  // The error_code overload makes an unreadable folder count as not the server instead of
  // throwing.
  EquiptoPC.Servidor = std::filesystem::exists(PastaBase() + "DADOS.FDB", ec);
  if (!RegistroEquipamento()) return false;
  log.Line("Nome = " + EquiptoPC.Nome + ";");
  log.Line("IPv4 = " + EquiptoPC.IPv4 + ";");
  log.Line("Volume = " + EquiptoPC.Volume + ";");
  log.Line("Servidor = " + BoolToSimNao(EquiptoPC.Servidor) + ";");
  log.Line("IdEquipamento = " + std::to_string(EquiptoPC.IdEquipamento) + ";");
  log.Result("Sim");
  return true;
}

bool TDataSessionEquipamento::RegistroEquipamento() {
  LogScope log(Name(), "RegistroEquipamento");
  TConnection& con = FSession.ConDADOS;
  if (!con.Connected()) {
    log.Line("-Sem conexão ao banco de dados;");
    return false;
  }
  // Two server claims cannot both be right; each computer sets its own again when it
  // registers, so clearing them all lets the true server win back its flag.
  const auto servidores = SelectSQL(con, "SELECT COUNT(ID_CONFIGEQUIP) FROM CONFIG_EQUIPAMENTO_PC WHERE SERVIDOR = 1;");
  if (servidores->Field(0).AsInteger() > 1)
    UpdateSQL(con, "UPDATE CONFIG_EQUIPAMENTO_PC SET SERVIDOR = 0 WHERE SERVIDOR = 1;");

  // Each text is quoted with QuotedStr before it goes into the SQL. The volume serial is the key
  // that finds this computer again, so a change of machine name or address updates the same row.
  const std::string nome = QuotedStr(EquiptoPC.Nome);
  const std::string volume = QuotedStr(EquiptoPC.Volume);
  const std::string ipv4 = QuotedStr(EquiptoPC.IPv4);
  const std::string servidor = std::to_string(BoolToInt(EquiptoPC.Servidor));
  const auto registrado =
      SelectSQL(con, "SELECT ID_CONFIGEQUIP FROM CONFIG_EQUIPAMENTO_PC WHERE PC_CODIGO = " + volume + ";");
  if (!registrado->IsEmpty()) {
    log.Line("-Atualiza registro do equipamento;");
    EquiptoPC.IdEquipamento = registrado->Field(0).AsInteger();
    const std::string id = std::to_string(EquiptoPC.IdEquipamento);
    log.Value("Identificador do equipamento", id);
    // The description lives in CONFIG_EQUIPAMENTO and the computer's details in
    // CONFIG_EQUIPAMENTO_PC, so both rows are updated under the same ID_CONFIGEQUIP.
    UpdateSQL(con, "UPDATE CONFIG_EQUIPAMENTO SET DESCRICAO = " + nome + " WHERE ID_CONFIGEQUIP = " + id + "; ");
    UpdateSQL(con, "UPDATE CONFIG_EQUIPAMENTO_PC SET SERVIDOR = " + servidor + ", PC_NOME = " + nome +
                       ", PC_CODIGO = " + volume + ", PC_IPV4 = " + ipv4 + " WHERE ID_CONFIGEQUIP = " + id + "; ");
  } else {
    log.Line("-Cria novo registro para o equipamento;");
    // The identifier is taken from the generator GEN_ID_CONFIGEQUIP and used for both inserted
    // rows, which share ID_CONFIGEQUIP.
    EquiptoPC.IdEquipamento = static_cast<int>(NovoID(con, "GEN_ID_CONFIGEQUIP", 1));
    const std::string id = std::to_string(EquiptoPC.IdEquipamento);
    log.Value("Identificador do equipamento", id);
    UpdateSQL(con, "INSERT INTO CONFIG_EQUIPAMENTO (ID_CONFIGEQUIP,TP_EQUIPAMENTO,DESCRICAO,ATIVO) VALUES (" + id +
                       ",1," + nome + ",1); ");
    UpdateSQL(con, "INSERT INTO CONFIG_EQUIPAMENTO_PC (ID_CONFIGEQUIP,SERVIDOR,PC_NOME,PC_CODIGO,PC_IPV4) VALUES (" +
                       id + "," + servidor + "," + nome + "," + volume + "," + ipv4 + "); ");
  }
  log.Result("Sim");
  return true;
}
