// Times the product lookup of the invoice window as the clerk meets it: a 13-digit code typed
// key by key into the product code box, over a register of 200,000 products. Each key runs the
// whole lookup (product, its NCM values and the fields it fills), so the figure per key is what
// the clerk waits for.
// Usage: bench_busca_produto   (runs offscreen in a temporary installation)
#include "invoice/estoque_item.h"
#include "invoice/frmsaida.h"
#include "platform/db.h"
#include "shell/instalacao.h"
#include "shell/variaveis.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

QString Codigo(int i) { return QStringLiteral("789%1").arg((i * 7919LL) % 10000000000LL, 10, 10, QChar('0')); }

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const auto inst = instalacao::PreparaInstalacao(dir.path());
    if (!inst.ok) {
        std::fprintf(stderr, "instalação: %s\n", qPrintable(inst.erro));
        return 1;
    }
    Var.PastaPrograma = inst.pastaPrograma;
    Var.PastaDados = inst.pastaDados;

    constexpr int Produtos = 200000;
    auto d = db::OpenDatabase(Var.PastaDados + "dados.mdb");
    {
        const auto t0 = Clock::now();
        d->BeginTrans();
        for (int i = 1; i <= Produtos; ++i)
            d->Execute(QStringLiteral("insert into produtos (cdbarra, dspro, un, ncm, st, cfop, Icms, cstpis, pis,"
                                      " cstcf, cofins, peribt, venda, origem, qtde) values (?, ?, 'UN', ?, '00',"
                                      " '102', 18, 1, 1.65, 1, 7.6, 10, 9.9, '0', 100)"),
                       {Codigo(i), QStringLiteral("PRODUTO %1").arg(i),
                        QStringLiteral("%1").arg(21069000 + i % 5000)});
        for (int n = 0; n < 5000; ++n)
            d->Execute(QStringLiteral("insert into indibt (ncm, tribnac, tribimp, pestado, pfederal, pimportado,"
                                      " pmun) values (?, 13.45, 20, 5, 8.45, 15, 0)"),
                       {QString::number(21069000 + n)});
        d->CommitTrans();
        std::printf("registro: %d produtos em %.1f s\n", Produtos,
                    std::chrono::duration<double>(Clock::now() - t0).count());
    }

    frmsaida w;
    w.Load();
    Var.LayoutNota = "00";
    w.txtform->setText("3");

    // Codes spread over the register; each typed key by key after the box was emptied.
    constexpr int Codigos = 200;
    std::vector<double> porTecla;
    int achados = 0;
    for (int k = 0; k < Codigos; ++k) {
        const QString codigo = Codigo(1 + (k * 997) % Produtos);
        w.txtCdPro->setText(QString());
        for (QChar c : codigo) {
            const auto t0 = Clock::now();
            w.txtCdPro->insert(QString(c));
            porTecla.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        achados += w.txtDsPro->text().startsWith(QStringLiteral("PRODUTO")) ? 1 : 0;
    }
    std::sort(porTecla.begin(), porTecla.end());
    double soma = 0;
    for (double t : porTecla)
        soma += t;
    std::printf("busca por tecla (%zu teclas, %d códigos achados de %d): média %.3f ms, mediana %.3f ms, "
                "p99 %.3f ms, máx %.3f ms\n",
                porTecla.size(), achados, Codigos, soma / porTecla.size(), porTecla[porTecla.size() / 2],
                porTecla[porTecla.size() * 99 / 100], porTecla.back());

    // The register query alone.
    const auto cadastro = saida::CadastroProdutos::Atual();
    const auto t0 = Clock::now();
    constexpr int Consultas = 20000;
    for (int i = 0; i < Consultas; ++i) {
        auto rs = cadastro.Abre(Codigo(1 + (i * 31) % Produtos));
        if (rs.Eof())
            return 2;
    }
    std::printf("consulta do cadastro: %.4f ms\n",
                std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / Consultas);
    return achados == Codigos ? 0 : 3;
}
