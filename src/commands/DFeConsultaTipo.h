#pragma once

// How the second form of the DFe distribution asks: by last NSU, by one NSU, by one key.
// Stored by its ordinal in DFE_CONSULTA.TIPO.
enum TDistrDFeTipo { tdidfeConsultaUltNSU, tdidfeConsultaNSU, tdidfeConsultaChave };
