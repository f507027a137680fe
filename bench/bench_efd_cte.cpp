// Times "Processar Dados" of the EFD-Contribuições window, shown offscreen, for the December of
// a carrier of 2,000 CT-e a month over the year up to it (a third of them cancelled; the
// authorised copy and the cancellation of each filed in the monitor's month folder as the
// monitor leaves them), and, beside it, its floors: the same window before any CT-e exists, and
// the note's SQL alone (the month's authorised CT-e read by plain SQL). The owner's count (its
// recordings of what the monitor filed, then the month's CT-e) is timed on its own too.
// Usage: bench_efd_cte [CT-e a month]   (default 2000; runs offscreen in a temporary folder)
#include "fiscalfiles/frmspedpis.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "shell/variaveis.h"
#include "transport/conhecimento.h"
#include "transport/estado_cte.h"

#include "bench_conhecimentos.h"
#include "bench_dialogos.h"
#include "bench_instalacao.h"
#include "bench_tempo.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using bench_cte::kCnpj;

struct Medida {
    double parede = 0, processador = 0;
    QString ultima;
    int linhas = 0;
};

Medida ProcessarDados(SemDialogos& dialogos)
{
    frmspedpis w;
    w.Load();
    w.show();
    const auto escolhe = [](QComboBox* c, const QString& texto) {
        c->setCurrentIndex(c->findText(texto));
        emit c->activated(c->currentIndex());
    };
    escolhe(w.txtfinalidade, QStringLiteral("0 - Original"));
    escolhe(w.txtatividade, QStringLiteral("1 - Prestador de Serviços"));
    escolhe(w.txtnat, QStringLiteral("00 - P.Juridica Geral"));
    escolhe(w.txtptrib, QStringLiteral("2 - Cumulativa"));
    escolhe(w.txtpcontr, QStringLiteral("1 - Aliquota Basica"));
    escolhe(w.txtfapurar, QStringLiteral("2 - Por Registro Individualizado"));
    w.txtdti->setDate({2026, 12, 1});
    w.txtdtf->setDate({2026, 12, 31});
    QApplication::processEvents();
    Medida m;
    const double c0 = Processador();
    m.parede = Ms([&] { w.Command1->click(); });
    m.processador = Processador() - c0;
    m.ultima = dialogos.ultima;
    m.linhas = w.List1->count();
    w.close();
    return m;
}

void Mostra(const char* nome, const Medida& m)
{
    std::printf("  %-44s %9.1f ms de parede %9.1f ms de processador  (%d linhas; última mensagem: %s)\n", nome,
                m.parede, m.processador, m.linhas, m.ultima.left(60).replace(QStringLiteral("\r\n"), QStringLiteral(" ")).toUtf8().constData());
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int quantos = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 2000;
    QTemporaryDir dir;
    if (!InstalacaoDeBench(dir.path()))
        return 1;
    MonitorDeBench(kCnpj);
    // The company's register as the contributions file asks it.
    db::OpenDatabase(Var.PastaDados + QStringLiteral("dados.mdb"))
        ->Execute(QStringLiteral("update empresa set cpf = ?, nmemp = 'TRANSPORTES EXEMPLO LTDA', RG = '110.042.490.114', "
                                 "uf = 'SP', cdUF = '35', CDcid = '50308', nmcont = 'JOSE CONTADOR', "
                                 "cpfcont = '123.456.789-09', crc = '1SP123456'"),
                  {QString::fromLatin1(kCnpj)});
    SemDialogos dialogos;
    dialogos.mostra = false;
    dlg::SetHandler(&dialogos);

    std::printf("EFD-Contribuições, dezembro de 2026, \"Processar Dados\" com a janela à vista:\n");
    Mostra("piso: sem CT-e", ProcessarDados(dialogos));

    const auto ctes = cte::BancoCte();
    const int noAno = bench_cte::AnoDeConhecimentos(*ctes, QDate(2026, 12, 31), quantos);
    // The files the month's CT-e left are older than the folder's clock tick when the clerk asks.
    QThread::msleep(2100);
    const char* sql = "select serie, ctenr, VrCte from cte where ok = 'A' and dte >= '2026-12-01' and dte < '2027-01-01' "
                      "order by dte, serie, ctenumero";
    int lidos = 0;
    std::vector<double> piso;
    for (int i = 0; i < 5; ++i) {
        const double c0 = Processador();
        lidos = 0;
        for (auto rs = ctes->OpenRecordset(QString::fromLatin1(sql)); !rs.Eof(); rs.MoveNext())
            ++lidos;
        piso.push_back(Processador() - c0);
    }
    std::sort(piso.begin(), piso.end());
    std::printf("  %d CT-e no ano até dezembro\n", noAno);
    std::printf("  piso: a consulta da nota sozinha (%d CT-e)   %9.1f ms de processador (mediana de 5)\n", lidos,
                piso[piso.size() / 2]);
    std::vector<double> dono;
    cte::Autorizados a;
    for (int i = 0; i < 5; ++i) {
        const double c0 = Processador();
        a = cte::AutorizadosEmitidosEntre(*ctes, {2026, 12, 1}, {2026, 12, 31});
        dono.push_back(Processador() - c0);
    }
    std::sort(dono.begin(), dono.end());
    std::printf("  a contagem do dono (%d CT-e autorizados)     %9.1f ms de processador (mediana de 5)\n", a.quantidade,
                dono[dono.size() / 2]);
    for (int i = 1; i <= 3; ++i)
        Mostra(QStringLiteral("%1 CT-e por mês, vez %2").arg(quantos).arg(i).toUtf8().constData(), ProcessarDados(dialogos));
    dlg::SetHandler(nullptr);
    return 0;
}
