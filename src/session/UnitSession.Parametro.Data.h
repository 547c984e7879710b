#pragma once

#include <string>

#include "session/TDataModule.h"
#include "session/db/TQuery.h"
#include "session/db/TRowSet.h"
#include "session/db/TValue.h"

class TDataSession;

// The named settings kept in the database (CONFIG_PARAMETRO, and per user and module in
// MODULO_PARAMETRO), the session's keys of Config.ini, and the first loader of every
// session start. A parameter asked for the first time is created with its default.
class TDataSessionParametro : public TDataModule {
 public:
  explicit TDataSessionParametro(TDataSession& session);

  TQuery QryParametro{"QryParametro"};
  TRowSet CdsParametro{"CdsParametro", &QryParametro};
  TQuery QryModuloParametro{"QryModuloParametro"};
  TRowSet CdsModuloParametro{"CdsModuloParametro", &QryModuloParametro};
  TQuery QryConfig{"QryConfig"};
  TRowSet CdsConfigSistema{"CdsConfigSistema"}, CdsCFG{"CdsCFG"}, CdsConfigPessoa{"CdsConfigPessoa"},
      CdsConfigFiscal{"CdsConfigFiscal"}, CdsConfigNFC{"CdsConfigNFC"}, CdsConfigNFe{"CdsConfigNFe"},
      CdsConfigMail{"CdsConfigMail"};

  std::string FFoneCodPaisPadrao;
  std::string FFoneCodDDDPadrao;

  // The stored text, or the default (stored now) when the parameter does not exist.
  // A secret's value is logged as "***".
  TValue Parametro(const std::string& FParametro, const TValue& FPadrao, bool FSegredo = false);
  // False, with the reason logged, when the name passes 64 or the value 100 characters;
  // a refusal by the database raises EDatabaseError.
  bool GravaParametro(const std::string& FParametro, const TValue& FValor, bool FSegredo = false);

  TValue ModuloParametro(const std::string& FParametro, const TValue& FPadrao, const std::string& FModulo,
                         int FIdUsuario);
  bool ModuloGravaParametro(const std::string& FParametro, const TValue& FValor, const std::string& FModulo,
                            int FIdUsuario);
  // FParametro is a LIKE pattern in both.
  bool ModuloRemoveParametro(const std::string& FParametro, const std::string& FModulo, int FIdUsuario);
  bool ModuloExisteParametro(const std::string& FParametro, const std::string& FModulo, int FIdUsuario);

  // Config.ini: a missing file reads as the default and is never created here.
  std::string ParametroIni(const std::string& FSecao, const std::string& FParametro, const std::string& FDefault,
                           bool FCriar);
  void GravaParametroIni(const std::string& FSecao, const std::string& FParametro, const std::string& FValor);
  void ExcluiParametroIni(const std::string& FSecao, const std::string& FParametro);

  // First loader of the session start. Always true.
  bool DadosParametros();

 private:
  bool Localiza(const std::string& FParametro);

  TDataSession& FSession;
};
