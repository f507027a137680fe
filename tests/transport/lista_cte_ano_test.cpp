// The CT-e list of a carrier's year: what the monitor filed meanwhile (a cancellation another
// program asked for) is recorded at the opening and at each refresh, from one reading of each
// month folder of the year, never from a look-up of the disk for each CT-e of the year.
#include "cte_fixture.h"
#include "mdfe_eventos_apoio.h"

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "registers/gradeproduto.h"
#include "shell/janelas.h"
#include "support/consultas_disco.h"
#include "transport/conhecimento.h"
#include "transport/estado_cte.h"
#include "transport/frmCTE.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

namespace {

constexpr int kPorMes = 6;

}  // namespace

class CteListaDoAno : public ::testing::Test {
protected:
    // Twelve months up to May 2026, kPorMes CT-e in each (the first on the month's first day),
    // each keyed, then authorised by its owner from the copy the monitor filed; for every third
    // one the monitor filed a registered cancellation that nothing here asked for.
    CteListaDoAno()
    {
        janelas::Reinicia();
        for (int m = 0; m < 12; ++m) {
            const QDate mes = QDate(2025, 6, 1).addMonths(m);
            for (int i = 0; i < kPorMes; ++i) {
                const int n = m * kPorMes + i + 1;
                const QDate dte = mes.addDays(i * 3);
                const QString numero = QString::number(n), chave = *cte::ChaveCte("35", MdfeInstall::kCnpjEmitente,
                                                                                  dte, "1", numero);
                inst.conhecimento("1", numero, db::DateIso(dte), "P", chave, "TOMADOR LTDA", "24681357000140",
                                  100.0 + n);
                EXPECT_TRUE(cte::RegistraAutorizacao(*inst.cte(), "1", numero, chave, inst.autorizado(dte, chave)));
                emissao[n] = dte;
                chaves[n] = chave;
                if (n % 3 == 0)
                    ArquivaCancelamento(n);
            }
        }
    }
    ~CteListaDoAno() override { janelas::Reinicia(); }

    // The registered cancellation of CT-e n, as the monitor files it in the month folder of the
    // request (here, of the CT-e's issue).
    void ArquivaCancelamento(int n) const
    {
        const QString caminho = cte::EventoCancelamento(emissao[n], chaves[n]);
        QDir().mkpath(QFileInfo(caminho).path());
        ASSERT_TRUE(text::WriteFileAtomic(caminho, EventoRegistrado(QFileInfo(caminho).fileName())));
    }
    QString Ok(int n) const
    {
        return inst.cte()->Scalar("select ok from cte where serie = '1' and ctenr = ?", {QString::number(n)}).toString();
    }
    // The CT-e of the list's rows that are cancelled, and those not authorised.
    QList<int> Cancelados() const
    {
        QList<int> out;
        for (int n = 1; n <= 12 * kPorMes; ++n)
            if (Ok(n) == "C")
                out << n;
        return out;
    }
    static QList<int> NumerosDaLista(const frmCTE& w)
    {
        QList<int> out;
        for (int r = 0; r < w.DBGrid1->rowCount(); ++r)
            out << w.DBGrid1->valor(r, "ctenr").toInt();
        std::sort(out.begin(), out.end());
        return out;
    }

    clk::TestClock relogio{QDateTime(QDate(2026, 5, 20), QTime(10, 0))};
    CteInstall inst;
    DialogScript dialogs;
    QDate emissao[12 * kPorMes + 1];
    QString chaves[12 * kPorMes + 1];
};

// Opening the list records every cancellation the monitor filed in the year, the oldest month's
// first day's too, reading each month folder of the year and each archive found: the disk is not
// asked about each CT-e in each month, as many times as the year has CT-e. Opened again, with
// nothing new filed, it reads the month folders alone.
TEST_F(CteListaDoAno, AbreSemConsultarODiscoPorCte)
{
    QList<int> arquivados;
    for (int n = 3; n <= 12 * kPorMes; n += 3)
        arquivados << n;
    ASSERT_TRUE(Cancelados().isEmpty());
    auto abre = [] {
        const ConsultasDisco contador(Var.PastaAutorizados);
        frmCTE w;
        EXPECT_TRUE(w.Load());
        EXPECT_EQ(w.DBGrid1->rowCount(), 12 * kPorMes);
        return contador.Quantas();
    };
    // Thirteen month folders (the year's twelve and this one, where the monitor files what is
    // asked today), a few look-ups each, those of the current row's copy, and a few for each
    // archive recorded. A look-up per CT-e and month makes ten times as many.
    const int pastas = 4 * 13 + 20;
    const int primeira = abre();
    EXPECT_EQ(Cancelados(), arquivados);
    EXPECT_LE(primeira, pastas + 6 * int(arquivados.size())) << primeira << " look-ups of the monitor's folders";
    const int segunda = abre();
    EXPECT_LE(segunda, pastas) << segunda << " look-ups of the monitor's folders";
    EXPECT_GT(segunda, 0);
}

// A cancellation the monitor files after the list opened (asked elsewhere: nothing here waits
// for it) is recorded at the next refresh, the filter "3 - SOMENTE CTe AUTORIZADOS": one of this
// month and one of the year's first month, whose folder the opening had read already.
TEST_F(CteListaDoAno, CancelamentoArquivadoDepoisDeAbertaGravadoAoFiltrar)
{
    frmCTE w;
    ASSERT_TRUE(w.Load());
    ASSERT_EQ(Ok(1), "A");
    ASSERT_EQ(Ok(12 * kPorMes - 1), "A");
    ArquivaCancelamento(1);
    ArquivaCancelamento(12 * kPorMes - 1);
    dialogs.queueInput("3");
    w.Command12->click();
    EXPECT_EQ(w.GridCaption(), "SOMENTE CTe AUTORIZADOS");
    EXPECT_EQ(Ok(1) + Ok(12 * kPorMes - 1), "CC");
    QList<int> autorizados;
    for (int n = 2; n < 12 * kPorMes - 1; ++n)
        if (n % 3 != 0)
            autorizados << n;
    EXPECT_EQ(NumerosDaLista(w), autorizados);
    EXPECT_EQ(inst.cte()->Scalar("select dtc || ' ' || motc from cte where ctenr = '1'").toString(),
              "2026-05-12 ERRO NA EMISSAO DO DOCUMENTO");
}

// A refresh with nothing new filed reads no month folder: the list asks of each only whether it
// changed since it was read, and finds the year's cancellations recorded already.
TEST_F(CteListaDoAno, AtualizaSemLerAsPastasQueNaoMudaram)
{
    frmCTE w;
    ASSERT_TRUE(w.Load());
    ASSERT_EQ(Cancelados().size(), 4 * kPorMes);
    const ConsultasDisco contador(Var.PastaAutorizados);
    dialogs.queueInput("3");
    w.Command12->click();
    EXPECT_EQ(contador.Listagens(), 0);
    EXPECT_EQ(w.DBGrid1->rowCount(), 8 * kPorMes);
}

// A cancellation another program drops, written in place as the monitor writes, in a month
// folder the list read already (this month's, and the year's first month's) is recorded at the
// very next refresh, after refreshes that found nothing new and read no folder: on a drive of
// this machine, and on a share with fine times and with whole seconds.
TEST_F(CteListaDoAno, CancelamentoDeOutroProgramaGravadoNaAtualizacaoSeguinte)
{
    const struct {
        const char* nome;
        bool avisa, segundos;
        int primeiro, ultimo;  // the CT-e cancelled: of the year's first month, of this one
    } modos[] = {{"disco desta máquina", true, false, 1, 12 * kPorMes - 1},
                 {"compartilhamento", false, false, 2, 12 * kPorMes - 2},
                 {"compartilhamento de segundos inteiros", false, true, 4, 12 * kPorMes - 4}};
    QTemporaryDir outro;
    for (const auto& m : modos) {
        SCOPED_TRACE(m.nome);
        fs::SetFolderCacheTestHook(m.avisa, m.segundos);
        frmCTE w;
        ASSERT_TRUE(w.Load());
        auto atualiza = [&] {
            dialogs.queueInput("3");
            w.Command12->click();
        };
        // Refreshed until the folders' times can tell every later change (a tick of their clock,
        // two seconds where it keeps whole ones): then a refresh reads no folder.
        int lidas = -1;
        QElapsedTimer espera;
        espera.start();
        while (lidas != 0 && espera.elapsed() < 6000) {
            QThread::msleep(m.avisa ? 0 : 150);
            const ConsultasDisco contador(Var.PastaAutorizados);
            atualiza();
            lidas = contador.Listagens();
        }
        ASSERT_EQ(lidas, 0);
        for (int n : {m.primeiro, m.ultimo}) {
            ASSERT_EQ(Ok(n), "A");
            const QString destino = cte::EventoCancelamento(emissao[n], chaves[n]);
            const QString origem = outro.filePath(QFileInfo(destino).fileName());
            ASSERT_TRUE(text::WriteFileAtomic(origem, EventoRegistrado(QFileInfo(destino).fileName())));
            ASSERT_EQ(QProcess::execute("cp", {origem, destino}), 0);
        }
        atualiza();
        EXPECT_EQ(Ok(m.primeiro) + Ok(m.ultimo), "CC");
        EXPECT_FALSE(NumerosDaLista(w).contains(m.primeiro));
        EXPECT_FALSE(NumerosDaLista(w).contains(m.ultimo));
    }
    fs::SetFolderCacheTestHook(true, false);
}

// A cancellation filed while its CT-e still waited for its authorisation is recorded at the
// refresh after the authorisation is, although no month folder changed since: the documents
// the archives may record are picked again whenever the database changed.
TEST_F(CteListaDoAno, CancelamentoArquivadoAntesDaAutorizacaoGravadoQuandoEstaChega)
{
    const QDate dte(2026, 5, 18);
    const QString chave = *cte::ChaveCte("35", MdfeInstall::kCnpjEmitente, dte, "1", "900");
    inst.conhecimento("1", "900", db::DateIso(dte), "P", chave, "TOMADOR LTDA", "24681357000140", 900.0);
    // The authority's answer kept away from the month folders (as a workstation reads it from
    // the monitor's return folder); the cancellation filed in this month's.
    QTemporaryDir fora;
    const QString resposta = fora.filePath(chave + "-procCTe.xml");
    ASSERT_TRUE(QFile::rename(inst.autorizado(dte, chave), resposta));
    const QString evento = cte::EventoCancelamento(dte, chave);
    ASSERT_TRUE(text::WriteFileAtomic(evento, EventoRegistrado(QFileInfo(evento).fileName())));
    frmCTE w;
    ASSERT_TRUE(w.Load());
    dialogs.queueInput("3");
    w.Command12->click();
    ASSERT_EQ(inst.cte()->Scalar("select ok from cte where ctenr = '900'").toString(), "P");
    ASSERT_TRUE(cte::RegistraAutorizacao(*inst.cte(), "1", "900", chave, resposta));
    const ConsultasDisco contador(Var.PastaAutorizados);
    dialogs.queueInput("3");
    w.Command12->click();
    EXPECT_EQ(contador.Listagens(), 0);
    EXPECT_EQ(inst.cte()->Scalar("select ok from cte where ctenr = '900'").toString(), "C");
    EXPECT_FALSE(NumerosDaLista(w).contains(900));
}
