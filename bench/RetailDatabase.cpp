/*
 * Builds a large Firebird sales database for benchmarks by running SQL scripts against a file
 * under a temporary name. The system schema comes first, then the retail tables and PSQL helper
 * functions, then blocks that generate products, customers and sales inside the engine, with their
 * counts substituted into $NAME tokens by Script. Sales are loaded in chunks of consecutive ids,
 * each its own script, with a progress line. Page writes are switched to async for the load and
 * back to sync before the file is renamed into place, so a file at the final path has been fully
 * built.
 */
#include "RetailDatabase.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "DatabaseDefaults.h"
#include "FirebirdDatabase.h"
#include "platform/ProcessRunner.h"

namespace bench {

namespace {

// Tables of the product's sales module, as far as a backup sees them: plenty of short
// text, numbers and moments, indexed as a shop's queries need.
const char* const kRetailTables = R"SQL(
CREATE TABLE PRODUTOS (
  ID_PRODUTO    INTEGER NOT NULL,
  CODIGO_BARRAS VARCHAR(14),
  DESCRICAO     VARCHAR(120),
  UNIDADE       VARCHAR(6),
  NCM           VARCHAR(8),
  GRUPO         VARCHAR(40),
  PRECO_CUSTO   NUMERIC(15,4),
  PRECO_VENDA   NUMERIC(15,4),
  ESTOQUE       NUMERIC(15,3),
  ATIVO         SMALLINT,
  ALTERADO      TIMESTAMP,
  CONSTRAINT PK_PRODUTOS PRIMARY KEY (ID_PRODUTO)
);
CREATE INDEX IX_PRODUTOS_BARRAS ON PRODUTOS (CODIGO_BARRAS);
CREATE INDEX IX_PRODUTOS_DESCRICAO ON PRODUTOS (DESCRICAO);

CREATE TABLE CLIENTES (
  ID_CLIENTE     INTEGER NOT NULL,
  NOME           VARCHAR(60),
  CPF            VARCHAR(14),
  NASCIMENTO     DATE,
  ENDERECO       VARCHAR(80),
  BAIRRO         VARCHAR(40),
  CIDADE         VARCHAR(40),
  UF             CHAR(2),
  CEP            VARCHAR(9),
  FONE           VARCHAR(20),
  EMAIL          VARCHAR(80),
  LIMITE_CREDITO NUMERIC(15,2),
  CADASTRO       TIMESTAMP,
  OBSERVACAO     VARCHAR(200),
  CONSTRAINT PK_CLIENTES PRIMARY KEY (ID_CLIENTE)
);
CREATE INDEX IX_CLIENTES_NOME ON CLIENTES (NOME);
CREATE INDEX IX_CLIENTES_CPF ON CLIENTES (CPF);

CREATE TABLE VENDAS (
  ID_VENDA        INTEGER NOT NULL,
  NUMERO          INTEGER,
  SERIE           SMALLINT,
  DATAHORA        TIMESTAMP,
  ID_CLIENTE      INTEGER,
  ID_USUARIO      INTEGER,
  SUBTOTAL        NUMERIC(15,2),
  DESCONTO        NUMERIC(15,2),
  TOTAL           NUMERIC(15,2),
  FORMA_PAGAMENTO VARCHAR(20),
  SITUACAO        SMALLINT,
  CHAVE_NFCE      VARCHAR(44),
  PROTOCOLO       VARCHAR(15),
  CONSTRAINT PK_VENDAS PRIMARY KEY (ID_VENDA)
);
CREATE INDEX IX_VENDAS_DATAHORA ON VENDAS (DATAHORA);
CREATE INDEX IX_VENDAS_CLIENTE ON VENDAS (ID_CLIENTE);

CREATE TABLE VENDA_ITENS (
  ID_VENDA       INTEGER NOT NULL,
  ITEM           SMALLINT NOT NULL,
  ID_PRODUTO     INTEGER,
  DESCRICAO      VARCHAR(120),
  QUANTIDADE     NUMERIC(15,3),
  PRECO_UNITARIO NUMERIC(15,4),
  DESCONTO       NUMERIC(15,2),
  TOTAL          NUMERIC(15,2),
  CFOP           VARCHAR(4),
  CST            VARCHAR(3),
  ALIQUOTA_ICMS  NUMERIC(5,2),
  VALOR_ICMS     NUMERIC(15,2),
  CONSTRAINT PK_VENDA_ITENS PRIMARY KEY (ID_VENDA, ITEM)
);
CREATE INDEX IX_VENDA_ITENS_PRODUTO ON VENDA_ITENS (ID_PRODUTO);

SET TERM ^ ;

CREATE FUNCTION DESCRICAO_PRODUTO (P INTEGER) RETURNS VARCHAR(120) AS
BEGIN
  RETURN DECODE(MOD(P, 25), 0, 'ARROZ TIPO 1', 1, 'FEIJÃO CARIOCA', 2, 'AÇÚCAR CRISTAL', 3, 'CAFÉ TORRADO E MOÍDO',
           4, 'LEITE INTEGRAL UHT', 5, 'ÓLEO DE SOJA', 6, 'MACARRÃO ESPAGUETE', 7, 'FARINHA DE TRIGO',
           8, 'SABÃO EM PÓ', 9, 'DETERGENTE LÍQUIDO', 10, 'BISCOITO RECHEADO', 11, 'REFRIGERANTE COLA',
           12, 'CERVEJA PILSEN LATA', 13, 'ÁGUA MINERAL SEM GÁS', 14, 'PAPEL HIGIÊNICO FOLHA DUPLA',
           15, 'SHAMPOO', 16, 'CREME DENTAL', 17, 'SABONETE', 18, 'MARGARINA COM SAL', 19, 'QUEIJO MUSSARELA',
           20, 'PRESUNTO FATIADO', 21, 'IOGURTE MORANGO', 22, 'CHOCOLATE AO LEITE', 23, 'MOLHO DE TOMATE',
           24, 'SARDINHA EM ÓLEO')
    || ' ' || DECODE(MOD(P / 25, 15), 0, 'BOA SAFRA', 1, 'DONA ROSA', 2, 'SÃO JORGE', 3, 'PRIMOR', 4, 'TIO JOÃO',
           5, 'QUALITÁ', 6, 'VITÓRIA', 7, 'BOM DIA', 8, 'NOVA ERA', 9, 'TRÊS CORAÇÕES', 10, 'SANTA AMÁLIA',
           11, 'PREDILETA', 12, 'IMPERIAL', 13, 'CAMPO BELO', 14, 'SUPREMA')
    || ' ' || DECODE(MOD(P / 375, 8), 0, '200G', 1, '500G', 2, '1KG', 3, '2KG', 4, '5KG', 5, '350ML', 6, '1L', 7, '2L')
    || ' COD ' || P;
END^

CREATE FUNCTION PRECO_PRODUTO (P INTEGER) RETURNS NUMERIC(15,4) AS
BEGIN
  RETURN 1.49 + MOD(P * 37, 4000) / 100.0;
END^

CREATE FUNCTION NOME_PESSOA (I INTEGER) RETURNS VARCHAR(60) AS
BEGIN
  RETURN DECODE(MOD(I, 20), 0, 'MARIA', 1, 'JOSÉ', 2, 'ANA', 3, 'JOÃO', 4, 'ANTÔNIO', 5, 'FRANCISCA', 6, 'CARLOS',
           7, 'PAULO', 8, 'ADRIANA', 9, 'LUCAS', 10, 'JULIANA', 11, 'MARCOS', 12, 'PATRÍCIA', 13, 'LUÍS',
           14, 'ALINE', 15, 'PEDRO', 16, 'SANDRA', 17, 'RAFAEL', 18, 'CAMILA', 19, 'FERNANDO')
    || ' ' || DECODE(MOD(I / 20, 16), 0, 'DA SILVA', 1, 'DOS SANTOS', 2, 'OLIVEIRA', 3, 'SOUZA', 4, 'RODRIGUES',
           5, 'FERREIRA', 6, 'ALVES', 7, 'PEREIRA', 8, 'LIMA', 9, 'GOMES', 10, 'COSTA', 11, 'RIBEIRO',
           12, 'MARTINS', 13, 'CARVALHO', 14, 'ALMEIDA', 15, 'LOPES')
    || ' ' || DECODE(MOD(I / 320, 12), 0, 'ARAÚJO', 1, 'BARBOSA', 2, 'CARDOSO', 3, 'CONCEIÇÃO', 4, 'FREITAS',
           5, 'MENDES', 6, 'MOREIRA', 7, 'NASCIMENTO', 8, 'ROCHA', 9, 'TEIXEIRA', 10, 'VIEIRA', 11, 'CASTRO');
END^

SET TERM ; ^
)SQL";

// Blocks of PSQL that insert the rows themselves, so that millions of rows take minutes.
// Tokens $NAME stand for the counts.
const char* const kProductsBlock = R"SQL(
EXECUTE BLOCK AS DECLARE P INTEGER = 1;
BEGIN WHILE (P <= $PRODUCTS) DO BEGIN
  INSERT INTO PRODUTOS VALUES (:P,
    '789' || LPAD(CAST(MOD(:P * 7919, 1000000000) AS VARCHAR(9)), 9, '0') || MOD(:P, 10),
    DESCRICAO_PRODUTO(:P), DECODE(MOD(:P, 4), 0, 'UN', 1, 'KG', 2, 'CX', 3, 'PCT'),
    LPAD(CAST(MOD(:P * 104729, 100000000) AS VARCHAR(8)), 8, '0'),
    DECODE(MOD(:P, 6), 0, 'MERCEARIA', 1, 'BEBIDAS', 2, 'LIMPEZA', 3, 'HIGIENE', 4, 'FRIOS E LATICÍNIOS',
      5, 'PADARIA'),
    PRECO_PRODUTO(:P) * 0.62, PRECO_PRODUTO(:P), CAST(RAND() * 500 AS NUMERIC(15,3)), IIF(MOD(:P, 50) = 0, 0, 1),
    DATEADD(MINUTE, -MOD(:P * 7919, 2000000), TIMESTAMP '2024-06-30 18:00:00'));
  P = P + 1;
END END)SQL";

// Customer rows are derived from C: CPF zero-padded to 11 digits, street type from C mod 8 plus a
// name taken from C / 7, e-mail from the name with spaces turned into dots plus C, and an
// observation only when C is a multiple of 9. For C = 9 the credit limit is MOD(279, 50) * 100 =
// 2900 and the observation is set.
const char* const kCustomersBlock = R"SQL(
EXECUTE BLOCK AS DECLARE C INTEGER = 1;
BEGIN WHILE (C <= $CUSTOMERS) DO BEGIN
  INSERT INTO CLIENTES VALUES (:C, NOME_PESSOA(:C),
    LPAD(CAST(MOD(:C * 104729, 99999999999) AS VARCHAR(11)), 11, '0'),
    DATEADD(DAY, -(6570 + MOD(:C * 7, 18000)), DATE '2024-01-01'),
    DECODE(MOD(:C, 8), 0, 'RUA ', 1, 'AVENIDA ', 2, 'RUA ', 3, 'TRAVESSA ', 4, 'RUA ', 5, 'ALAMEDA ', 6, 'RUA ',
      7, 'PRAÇA ') || NOME_PESSOA(:C / 7) || ', ' || (1 + MOD(:C * 37, 3000)),
    DECODE(MOD(:C, 6), 0, 'CENTRO', 1, 'JARDIM AMÉRICA', 2, 'VILA NOVA', 3, 'SÃO JOSÉ', 4, 'BELA VISTA',
      5, 'SANTA CRUZ'),
    DECODE(MOD(:C / 6, 5), 0, 'RIBEIRÃO PRETO', 1, 'CAMPINAS', 2, 'SÃO CARLOS', 3, 'ARARAQUARA', 4, 'FRANCA'), 'SP',
    (14000 + MOD(:C * 13, 1000)) || '-' || LPAD(CAST(MOD(:C * 7, 1000) AS VARCHAR(3)), 3, '0'),
    '(16) 9' || LPAD(CAST(MOD(:C * 7919, 100000000) AS VARCHAR(8)), 8, '0'),
    LOWER(REPLACE(NOME_PESSOA(:C), ' ', '.')) || :C || '@'
      || DECODE(MOD(:C, 3), 0, 'gmail.com', 1, 'hotmail.com', 2, 'uol.com.br'),
    MOD(:C * 31, 50) * 100, DATEADD(MINUTE, -MOD(:C * 104729, 3000000), TIMESTAMP '2024-06-30 18:00:00'),
    IIF(MOD(:C, 9) = 0, 'CLIENTE PREFERENCIAL, ENTREGAR NO PERÍODO DA MANHÃ', NULL));
  C = C + 1;
END END)SQL";

// Sales $FIRST..$LAST with 1 to 9 items each; the items repeat the product's description
// and price as a sale keeps them, and each sale carries its fiscal document's key.
const char* const kSalesBlock = R"SQL(
EXECUTE BLOCK AS
DECLARE V INTEGER = $FIRST; DECLARE K INTEGER; DECLARE N INTEGER; DECLARE P INTEGER; DECLARE Q NUMERIC(15,3);
DECLARE PRECO NUMERIC(15,4); DECLARE TOT NUMERIC(15,2); DECLARE SUBTOTAL NUMERIC(15,2); DECLARE DT TIMESTAMP;
BEGIN WHILE (V <= $LAST) DO BEGIN
  N = 1 + MOD(V * 13, 9);
  K = 1;
  SUBTOTAL = 0;
  DT = DATEADD(SECOND, V * 97, TIMESTAMP '2019-01-02 08:00:00');
  WHILE (K <= N) DO BEGIN
    P = 1 + MOD(V * 131 + K * 7919 + CAST(RAND() * 40 AS INTEGER), $PRODUCTS);
    Q = IIF(MOD(P, 4) = 1, CAST(0.2 + RAND() * 2 AS NUMERIC(15,3)), 1 + MOD(V + K, 4));
    PRECO = PRECO_PRODUTO(P);
    TOT = Q * PRECO;
    INSERT INTO VENDA_ITENS VALUES (:V, :K, :P, DESCRICAO_PRODUTO(:P), :Q, :PRECO, 0, :TOT,
      IIF(MOD(:P, 7) = 0, '5405', '5102'), IIF(MOD(:P, 7) = 0, '060', '000'), 18, :TOT * 0.18);
    SUBTOTAL = SUBTOTAL + TOT;
    K = K + 1;
  END
  INSERT INTO VENDAS VALUES (:V, :V, 1, :DT, IIF(MOD(:V, 3) = 0, NULL, 1 + MOD(:V * 7919, $CUSTOMERS)),
    1 + MOD(:V, 6), :SUBTOTAL, IIF(MOD(:V, 10) = 0, :SUBTOTAL * 0.05, 0),
    IIF(MOD(:V, 10) = 0, :SUBTOTAL * 0.95, :SUBTOTAL),
    DECODE(MOD(:V, 5), 0, 'DINHEIRO', 1, 'CARTÃO DE CRÉDITO', 2, 'CARTÃO DE DÉBITO', 3, 'PIX', 4, 'CREDIÁRIO'),
    IIF(MOD(:V, 97) = 0, 2, 1),
    '35' || LPAD(CAST(MOD(EXTRACT(YEAR FROM :DT), 100) * 100 + EXTRACT(MONTH FROM :DT) AS VARCHAR(4)), 4, '0')
      || '12345678000190' || '65' || '001' || LPAD(CAST(:V AS VARCHAR(9)), 9, '0') || '1'
      || LPAD(CAST(MOD(:V * 7919 + CAST(RAND() * 1000 AS INTEGER), 100000000) AS VARCHAR(8)), 8, '0')
      || MOD(:V, 10),
    '135' || LPAD(CAST(MOD(:V * 104729 * 31 + CAST(RAND() * 100000 AS INTEGER), 1000000000000) AS VARCHAR(12)),
      12, '0'));
  V = V + 1;
END END)SQL";

// One PSQL block as a script of its own, with its tokens replaced.
std::string Script(std::string block, const std::vector<std::pair<std::string, int>>& values) {
  // Each token is replaced at every occurrence; the search resumes at the replacement, which holds
  // only digits and cannot start a new token. {"$FIRST", 1} turns "V INTEGER = $FIRST" into "V
  // INTEGER = 1".
  for (const auto& [token, value] : values)
    for (std::size_t at = block.find(token); at != std::string::npos; at = block.find(token, at))
      block.replace(at, token.size(), std::to_string(value));
  // EXECUTE BLOCK contains semicolons, so the script switches the terminator to ^ for the block,
  // which ends without one of its own, and then restores the semicolon.
  return "SET TERM ^ ;\n" + block + "^\nSET TERM ; ^\n";
}

void Run(const std::string& program, const std::vector<std::string>& arguments) {
  // The default database login goes to the program through ISC_USER and ISC_PASSWORD rather than
  // its command line.
  const ProcessResult result =
      RunProcess({program,
                  arguments,
                  {{"ISC_USER", TIRSEL_DB_USER_DEFAULT}, {"ISC_PASSWORD", TIRSEL_DB_PASSWORD_DEFAULT}},
                  false});
  // The message carries both the runner's error and the tail of the program's stderr.
  if (!result.Succeeded()) throw std::runtime_error(program + " failed: " + result.Error + result.StdErrTail);
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

// Nothing is checked against the scale: an existing file is kept even if it was built with other
// counts.
void EnsureRetailDatabase(const std::string& path, const RetailScale& scale) {
  namespace fs = std::filesystem;
  if (fs::exists(path)) return;
  // A leftover partial file from an interrupted run is removed so the build always starts from an
  // empty database.
  const std::string partial = path + ".partial";
  fs::remove(partial);
  const auto start = std::chrono::steady_clock::now();
  demo::CreateDatabase(partial);
  // A bulk load needs no page write synced on its own; the finished database goes back to
  // synced writes, as a shop's would be.
  Run("gfix", {"-write", "async", partial});
  // The system schema must come before the retail script, and the functions defined there must
  // exist before the blocks that call DESCRICAO_PRODUTO, PRECO_PRODUTO and NOME_PESSOA.
  demo::RunScriptFile(partial, TIRSEL_SCHEMA_DIR "/DADOS.sql");
  demo::RunScript(partial, kRetailTables);
  // Products and customers are loaded before sales, whose items pick ids as 1 + MOD(..., count),
  // which only land on existing rows when the same counts are substituted.
  demo::RunScript(partial, Script(kProductsBlock, {{"$PRODUCTS", scale.Products}}));
  demo::RunScript(partial, Script(kCustomersBlock, {{"$CUSTOMERS", scale.Customers}}));
  // Each script covers at most 50,000 sales, keeping one script's work bounded.
  constexpr int kSalesPerCommit = 50000;
  for (int first = 1; first <= scale.Sales; first += kSalesPerCommit) {
    // The last chunk is clamped to the total: with 120,000 sales the scripts cover 1..50000,
    // 50001..100000 and 100001..120000; the default 950,000 gives 19 full chunks.
    const int last = std::min(first + kSalesPerCommit - 1, scale.Sales);
    demo::RunScript(
        partial,
        Script(kSalesBlock,
               {{"$FIRST", first}, {"$LAST", last}, {"$PRODUCTS", scale.Products}, {"$CUSTOMERS", scale.Customers}}));
    // The carriage return rewrites the same console line; the time counts from the start of the
    // build, schema and other tables included.
    std::printf("\r  sales %d of %d, %.0f s", last, scale.Sales, Seconds(start));
    // Without a newline, stdout would hold the progress line in its buffer.
    std::fflush(stdout);
  }
  // Ends the progress line so later output starts on a line of its own.
  std::printf("\n");
  // Synced writes are restored before the rename, so the file at path never keeps async writes.
  Run("gfix", {"-write", "sync", partial});
  // The rename is the last step, so the file exists under path only once every step above has
  // succeeded; an exception leaves only the partial file.
  fs::rename(partial, path);
}

}  // namespace bench
