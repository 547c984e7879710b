#pragma once

#include <map>
#include <string>

#include "common/DateTime.h"

// What the backup alerts and the retention remember between the ticks of one service
// process. The incidents themselves live in SYSTEM_BACKUP_ALERTA; this only paces the
// work: a restarted service starts afresh, which costs at most one early retry and one
// extra retention pass.
struct TMemoriaAlertas {
  // The day the retention last ran (0: not yet in this process).
  TDateTime DiaRetencao = 0;
  // When a mail of an incident last failed to go out, by AlertaChaveEnvio; it is tried
  // again an hour after that.
  std::map<std::string, TDateTime> FalhaEnvio;
};

// The key of one incident's mail in FalhaEnvio: computer, kind, and whether it is the
// recovery mail.
inline std::string AlertaChaveEnvio(int idEquipamento, const std::string& tipo, bool recuperacao) {
  std::string chave = std::to_string(idEquipamento);
  chave.append("/").append(tipo).append(recuperacao ? "/recuperacao" : "/alerta");
  return chave;
}
