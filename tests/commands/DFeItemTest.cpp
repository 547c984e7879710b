// The reader of the documents the distribution service returns: the four kinds read into
// their items, and any of them declaring a document type refused before anything in it is
// read (the reproducers of entities inside a document).
#include "commands/DFeItem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/DFeDocumentos.h"

namespace {

struct CasoItem {
  const char* Schema;
  std::string Xml;
  TSchemaDFe Tipo;
};

std::vector<CasoItem> QuatroTipos(const std::string& chave) {
  return {{"resNFe_v1.01.xsd", dfe::Resumo(chave), schresNFe},
          {"procNFe_v4.00.xsd", dfe::Processo(chave), schprocNFe},
          {"resEvento_v1.01.xsd", dfe::ResumoEvento(chave), schresEvento},
          {"procEventoNFe_v1.00.xsd", dfe::ProcessoEvento(chave), schprocEventoNFe}};
}

// The key the item holds, wherever its kind keeps it.
std::string ChaveDoItem(const TItemDFe& item) {
  return item.resDFe.chDFe + item.resEvento.chDFe + item.procEvento.chDFe;
}

TEST(DFeItemTest, EachKindIsReadIntoItsItem) {
  const std::string chave = dfe::Chave();
  for (const CasoItem& caso : QuatroTipos(chave)) {
    const TItemDFe item = LeItemDFe({"000000000000007", caso.Schema, caso.Xml});
    EXPECT_EQ(item.NSU, "000000000000007") << caso.Schema;
    EXPECT_EQ(item.Schema, caso.Tipo) << caso.Schema;
    EXPECT_EQ(item.Xml, caso.Xml) << caso.Schema;
    EXPECT_EQ(ChaveDoItem(item), chave) << caso.Schema;
  }
  const TItemDFe resumo = LeItemDFe({"1", "resNFe_v1.01.xsd", dfe::Resumo(chave)});
  EXPECT_EQ(resumo.resDFe.xNome, "Fornecedor Ipê Ltda");
  EXPECT_EQ(resumo.resDFe.vNF, "1234.56");
  EXPECT_EQ(LeItemDFe({"2", "procEventoNFe_v1.00.xsd", dfe::ProcessoEvento(chave)}).procEvento.xEvento,
            "Ciencia da Operacao");
}

// Every kind with an internal subset in front: a harmless entity, one named a thousand
// times (10 MB from 13 KB), an external one, or a DOCTYPE alone. Each is refused: no
// field read, and neither registered (schOutro) nor kept (no XML).
TEST(DFeItemTest, ADocumentDeclaringADocumentTypeIsRefusedBeforeAnythingInItIsRead) {
  const std::string chave = dfe::Chave();
  const std::vector<std::string> prologos = {
      "<!DOCTYPE r [<!ENTITY a \"Fornecedor\">]>",
      dfe::DtdEntidade("r", 10000),
      "<!DOCTYPE r [<!ENTITY a SYSTEM \"file:///etc/passwd\">]>",
      "<!DOCTYPE r>",
  };
  for (const CasoItem& caso : QuatroTipos(chave)) {
    for (const std::string& prologo : prologos) {
      // The key's text, where every kind has it, becomes the entity's references.
      std::string xml = caso.Xml;
      const std::size_t posicao = xml.find("<chNFe>" + chave + "</chNFe>");
      ASSERT_NE(posicao, std::string::npos) << caso.Schema;
      xml.replace(posicao + 7, chave.size(), chave.substr(0, 4) + dfe::Referencias(1000));
      const TItemDFe item = LeItemDFe({"000000000000007", caso.Schema, prologo + xml});
      EXPECT_EQ(item.NSU, "000000000000007");
      EXPECT_EQ(item.Schema, schOutro) << caso.Schema << " " << prologo.substr(0, 40);
      EXPECT_TRUE(item.Xml.empty()) << caso.Schema << " " << prologo.substr(0, 40);
      EXPECT_EQ(ChaveDoItem(item), "") << caso.Schema << " " << prologo.substr(0, 40);
      EXPECT_EQ(item.resDFe.xNome + item.resEvento.xEvento + item.procEvento.xEvento, "") << caso.Schema;
    }
  }
}

// libxml2 compares each attribute of an element with every other: 32 are read, 33 refused.
TEST(DFeItemTest, AnElementWithMoreAttributesThanAnyInvoiceHasIsRefused) {
  const std::string chave = dfe::Chave();
  for (const int atributos : {32, 33}) {
    std::string xml = dfe::Resumo(chave);
    std::string tag = "<IE";
    for (int i = 0; i < atributos; ++i) tag += " a" + std::to_string(i) + "=\"\"";
    xml.replace(xml.find("<IE"), 3, tag);
    const TItemDFe item = LeItemDFe({"1", "resNFe_v1.01.xsd", xml});
    EXPECT_EQ(item.Schema, atributos == 32 ? schresNFe : schOutro) << atributos;
    EXPECT_EQ(item.resDFe.chDFe, atributos == 32 ? chave : "") << atributos;
    EXPECT_EQ(item.Xml.empty(), atributos == 33) << atributos;
  }
}

TEST(DFeItemTest, WhatIsNotXmlKeepsItsTextAndReadsNoField) {
  for (const std::string& texto : {std::string(), std::string("texto"), std::string("<resNFe><chNFe>1</resNFe>")}) {
    const TItemDFe item = LeItemDFe({"1", "resNFe_v1.01.xsd", texto});
    EXPECT_EQ(item.Schema, schresNFe) << texto;
    EXPECT_EQ(item.Xml, texto);
    EXPECT_EQ(item.resDFe.chDFe, "") << texto;
  }
}

}  // namespace
