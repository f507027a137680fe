// Times the CT-e list (Transporte, CT-e) as the clerk uses it, offscreen, for a carrier of 2,000
// CT-e a month over the year up to this month (a third of them cancelled; the authorised copy and
// the cancellation of each filed in the monitor's month folder as the monitor leaves them): the
// window's opening, and the filter "3 - SOMENTE CTe AUTORIZADOS" chosen through "Filtros" (also
// after another program filed one more cancellation of this month each time, which the refresh
// records: the same floor); and the owner's count that the EFD-Contribuições window's CT-e note
// runs for this month. Beside each, its floor: the rows it shows (or counts) read by plain SQL.
// Usage: bench_lista_cte [CT-e a month]   (default 2000; runs in a temporary folder)
#include "platform/clock.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "registers/gradeproduto.h"
#include "shell/variaveis.h"
#include "transport/conhecimento.h"
#include "transport/estado_cte.h"
#include "transport/frmCTE.h"

#include "bench_conhecimentos.h"
#include "bench_dialogos.h"
#include "bench_instalacao.h"
#include "bench_tempo.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <functional>

namespace {

// The filter's question answered with the option given.
class Filtro : public SemDialogos {
public:
    std::optional<QString> onInputBox(const QString&, const QString&, const QString&) override { return opcao; }
    QString opcao = QStringLiteral("3");
};

// The rows of the statement read as a grid reads them: every column of every row.
int LeLinhas(db::Database& banco, const QString& sql, const QVariantList& params = {})
{
    int n = 0;
    auto rs = banco.OpenRecordset(sql, params);
    for (; !rs.Eof(); rs.MoveNext(), ++n)
        for (int i = 0; i < rs.FieldCount(); ++i)
            (void)rs[i].value();
    return n;
}

// A step timed five times, with the rows it left in linhas.
void Passo(const char* nome, const int& linhas, const std::function<void()>& passo)
{
    const Mediana m = Mede(5, passo);
    std::printf("  %-52s %8.1f ms (pior %8.1f; processador %8.1f)  %d linhas\n", nome, m.mediana, m.pior,
                m.processador, linhas);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int porMes = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 2000;
    QTemporaryDir dir;
    if (!InstalacaoDeBench(dir.path()))
        return 1;
    MonitorDeBench(bench_cte::kCnpj);
    db::OpenDatabase(Var.PastaDados + QStringLiteral("dados.mdb"))
        ->Execute(QStringLiteral("update empresa set cpf = ?, uf = 'SP', cdUF = '35'"),
                  {QString::fromLatin1(bench_cte::kCnpj)});
    Filtro dialogos;
    dialogos.mostra = false;
    dlg::SetHandler(&dialogos);

    const QDate hoje = clk::Date();
    const auto ctes = cte::BancoCte();
    const int total = bench_cte::AnoDeConhecimentos(*ctes, hoje, porMes);
    // The files the year's CT-e left are older than the folder's clock tick when the clerk asks.
    QThread::msleep(2100);
    std::printf("Lista de CT-e: %d CT-e por mês, %d no ano até %s (um terço cancelados), cópias arquivadas\n", porMes,
                total, qPrintable(hoje.toString(QStringLiteral("MM/yyyy"))));

    int linhas = 0;
    const cte::Selecao todos = cte::SelecaoTodos(), autorizados = cte::SelecaoSituacao(QStringLiteral("A"));
    Passo("piso: as linhas da lista por SQL", linhas, [&] { linhas = LeLinhas(*ctes, todos.sql, todos.params); });
    {
        frmCTE primeira;  // the first opening makes what the database lacks, once
        primeira.Load();
    }
    Passo("abertura da lista (frmCTE)", linhas, [&] {
        frmCTE w;
        w.Load();
        linhas = w.DBGrid1->rowCount();
    });
    Passo("piso: as linhas do filtro 3 por SQL", linhas,
          [&] { linhas = LeLinhas(*ctes, autorizados.sql, autorizados.params); });
    {
        frmCTE w;
        w.Load();
        Passo("\"Filtros\", \"3 - SOMENTE CTe AUTORIZADOS\"", linhas, [&] {
            w.Command12->click();
            linhas = w.DBGrid1->rowCount();
        });
        std::printf("  (título da grade: %s)\n", qPrintable(w.GridCaption()));
        // Before each, another program files the cancellation of one more authorised CT-e of this
        // month in its folder: the refresh lists that folder again and records it.
        int proximo = total;
        int gravados = 0;
        Passo("o mesmo, cada vez com um cancelamento novo arquivado", linhas, [&] {
            while (proximo % 3 == 0)
                --proximo;
            // Numbered and dated as the month's CT-e were (bench_conhecimentos.h).
            const QDate dte =
                QDate(hoje.year(), hoje.month(), 1).addDays((proximo - (total - porMes + 1)) % std::max(1, hoje.day()));
            const QString chave = bench_cte::Chave(dte, proximo--);
            bench_cte::Escreve(cte::EventoCancelamento(dte, chave), bench_cte::CancelamentoRegistrado(chave));
            w.Command12->click();
            linhas = w.DBGrid1->rowCount();
            gravados += ctes->Scalar(QStringLiteral("select ok from cte where Chave = ?"), {chave}).toString() == u'C';
        });
        std::printf("  (cancelamentos gravados: %d)\n", gravados);
    }

    const QDate inicio(hoje.year(), hoje.month(), 1), fim = inicio.addMonths(1).addDays(-1);
    Passo("piso: os CT-e autorizados do mês por SQL", linhas, [&] {
        linhas = LeLinhas(*ctes,
                          QStringLiteral("select serie, ctenr, VrCte from cte where ") +
                              cte::CondicaoSituacao(cte::Estado::Autorizado) +
                              QStringLiteral(" and dte >= ? and dte < ? order by dte, serie, ctenumero"),
                          {db::DateIso(inicio), db::DateIso(fim.addDays(1))});
    });
    Passo("nota de CT-e da EFD-Contribuições (contagem do dono)", linhas,
          [&] { linhas = cte::AutorizadosEmitidosEntre(*ctes, inicio, fim).quantidade; });
    dlg::SetHandler(nullptr);
    return 0;
}
