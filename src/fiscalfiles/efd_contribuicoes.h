// The EFD-Contribuições file of a period, written from the invoices the company issued:
// block 0 (company, accountant, participants, units, products, services, CFOPs, texts), block A
// (the services subject to the ISS of its invoices: A100 and its A170 lines), the empty blocks D,
// F, I, P and 1, block C (one C100 per invoice, its C110 and the C170 lines of its goods), block M
// (the contributions the file's own items carry, less the credits of its incoming items and,
// under the cumulative regime, the customers' returns) and block 9, in the layout version in
// force for the period.
#pragma once

#include "platform/db.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace efd {

// The window's choices, as the lists' texts stand ("" when left unchosen).
struct Parametros {
    QDate inicio, fim;
    QString finalidade;        // "0 - Original"...
    // The receipt of the file a rectifying one replaces, as ReciboAnterior gives it.
    QString reciboAnterior;
    QString situacao;          // "0- Abertura"...
    QString atividade;         // "0 - Industrial ou equiparado"...
    QString natureza;          // "00 - P.Juridica Geral"...
    QString tipoTributacao;    // "1 - Não Cumulativa"...
    QString tipoCredito;       // "   - Outros", "1 - Aprop.Direta"...
    QString tipoContribuicao;  // "   - Outros", "1 - Aliquota Basica"...
    QString formaApuracao;     // "1 - Por Consolidação das Operações por NF "...
    // Products looked up by `ref` in the external order program's database at this path.
    bool baseExterna = false;
    QString caminhoBaseExterna;
};

// Where a run stopped on a code missing from its register.
struct Parada {
    enum class Grade { Nenhuma, Unidades, Produtos };
    QString mensagem;
    int icone = 0;                  // dlg::vbExclamation / vbCritical
    Grade grade = Grade::Nenhuma;   // which selection the window shows
    QStringList selecao;            // the distinct units or product codes of the period
    QString codigo;                 // the one not found
};

struct Resultado {
    bool completo = false;          // the file is in place under its name and passed the layout's check
    QString caminho;
    int linhas = 0;                 // lines of the complete file
    std::optional<Parada> parada;   // stopped on bad data: no file written
    // Why no file was written: the database or file failure, or the stop's message (so that a
    // caller without a window can say why).
    QString erro;
    // Register code -> lines, in the order the codes first occur (what `blocossped` keeps).
    QList<QPair<QString, int>> contagem;
    // Documents the file leaves out, each with its reason, for the run's messages.
    QStringList avisos;
    // The period's invoices handed over and still waiting for the authority's answer ("NF 110
    // série 1"): left out, to be named to the clerk before the file is called done.
    QStringList aguardando;
};

// The run reports each step and is called back often enough to keep the window alive.
struct Observador {
    std::function<void(const QString&)> progresso;   // one line of the progress list
    std::function<void(int feitas, int total)> notas; // invoices of block C done so far
};

// The layout version the authority's validator takes for a period: "006" from 01/2020, the
// earlier ones by the month they came into force.
QString VersaoLeiaute(const QDate& inicio);

// The receipt number of the delivered file a rectifying file replaces, as the file carries it:
// the 41 characters of the delivery receipt (pairs of digits or letters A to F separated by
// points), upper case, blanks around it dropped. Empty when the text is no such receipt.
QString ReciboAnterior(const QString& digitado);

// "sped/" + the company's CNPJ digits + "_" + MMyyyy of the start date + ".txt".
QString NomeArquivo(const QString& cnpjEmpresa, const QDate& inicio);

// The labels of the window's lists whose choice fills a field the layout requires and that
// stand without one: "Finalidade?" (0000 TIPO_ESCRIT), "Atividade?" (0000 IND_ATIV), "Tipo
// Tributação" (0110 COD_INC_TRIB) and, under the non-cumulative regimes, "Tipo Crédito" (0110
// IND_APRO_CRED). Empty when the file can be written.
QStringList ListasSemEscolha(const Parametros& p);

// Why no file is made for a period that reaches a day PIS and COFINS are no longer charged on
// (from 01/01/2027, EC 132/2023, ADCT art. 126 II; LC 214/2025): NT 011/2026 stops the file
// from computing them for taxable events of those days, keeping it only for earlier periods,
// their corrections and the credit balances built up to 12/2026. "" for a period wholly before.
QString RecusaPeriodoSemContribuicoes(const QDate& inicio, const QDate& fim);

// Writes the file at caminho (created anew; a stop or a failure leaves any earlier file
// under that name as it was). A period RecusaPeriodoSemContribuicoes refuses writes nothing. Lists without a choice (ListasSemEscolha), company data the
// layout requires, and items without contribution whose product keeps no nature of revenue
// stop the run: no file is written with a required field left empty. The file written is checked
// against the layout (conferencia): one that fails is removed and erro names its faults. dados is dados.mdb; the company row is read from it.
Resultado Gera(db::Database& dados, const Parametros& p, const QString& caminho,
               const Observador& obs = {});

// Empties `blocossped` of the scratch database and fills it with the counts, creating the
// table when the scratch database predates it.
void GravaBlocosSped(db::Database& temp, const QList<QPair<QString, int>>& contagem);

}  // namespace efd
