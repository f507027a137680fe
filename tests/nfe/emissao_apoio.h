// What the emission tests share: an installation with the monitor's folders, the stand-in
// monitor answering them, an invoice in dados.mdb and open in the invoice window, and a test
// clock with fast timers.
#pragma once

#include "invoice/frmsaida.h"
#include "nfe/estado_nfe.h"
#include "nfe/frmnfe.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "shell/janelas.h"
#include "shell/variaveis.h"
#include "standin_uninfe.h"
#include "support/temp_install.h"
#include "testpaths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <memory>

namespace emissao {

inline const QString kChave = QStringLiteral("35240512345678000195550010000001231052024064");
inline const QString kOutraChave = QStringLiteral("35240512345678000195550010000001241052024061");
inline const QString kNomeLongo = QStringLiteral("COMERCIAL DE FERRAGENS E MATERIAIS DE CONSTRUCAO LTDA");

// Runs events until cond holds (or 20 s of real time go by).
inline bool esperaAte(const std::function<bool()>& cond, int ms = 20000)
{
    QDeadlineTimer limite(ms);
    while (!cond()) {
        if (limite.hasExpired())
            return false;
        // One round at a time: under fast timers every round is a second of the test clock.
        QCoreApplication::processEvents();
    }
    return true;
}

inline bool temLinha(const QListWidget* l, const QString& texto)
{
    for (int i = 0; i < l->count(); ++i)
        if (l->item(i)->text() == texto)
            return true;
    return false;
}

inline QByteArray pedido(const QString& chave)
{
    QFile f(QStringLiteral(NORDELIX_SOURCE_DIR "/tests/nfe/fixtures/emissao/pedido-nfe.xml"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll().replace("{CHAVE}", chave.toLatin1());
}

class Estrada {
public:
    Estrada()
    {
        const auto p = standin::PastasUniNfe::DeCaminhoNfe(inst.programa() + "caminhonfe.txt");
        EXPECT_TRUE(p.has_value());
        pastas = *p;
        Var.PastaEnvio = pastas.envio;
        Var.PastaRetorno = pastas.retorno;
        Var.PastaAutorizados = pastas.autorizados;
        Var.PastaValidar = pastas.validar;
        Var.PastaEnviados = pastas.enviados;
        Var.AnoMesNota = QStringLiteral("052024");
        Var.ModoEmissao = QStringLiteral("1");
        Var.EmitirNfe = QStringLiteral("S");
        relogio.SetFastTimers(true);
        // The issuer of the keys below, emitting in homologation as the requests say.
        inst.banco()->Execute("update empresa set cpf = '12.345.678/0001-95', cdUF = '35'");
        Var.Ambiente = QStringLiteral("2");
        monitor = std::make_unique<standin::StandInUniNfe>(pastas);
        // The system's windows register first (with the real print and e-mail actions), so
        // that the test's stand-ins for those actions stay in place.
        janelas::Existe(QStringLiteral("frmnfe"));
        nfe::Ganchos() = {};
        nfe::Ganchos().imprimir = [this](frmnfe&) {
            ++impressoes;
            Var.EmitirNfe = QStringLiteral("N");  // as the print action does
        };
    }
    ~Estrada() { nfe::Ganchos() = {}; }

    // The invoice 123 of series 1 saved and its number taken, as the invoice window leaves them,
    // then marked handed over by the NF-e's owner, as the emission marks it before its request leaves.
    void gravaNota(const QString& numero = QStringLiteral("123"), const QString& chave = kChave)
    {
        auto b = inst.banco();
        b->Execute("insert into nf_dados (nfnr, serie, Chave, cdcli, nmcli, ok) values (?, '1', ?, 7, ?, 'N')",
                   {numero, chave, kNomeLongo});
        b->Execute("insert into nf_controle (nfnr, serie, cdcli, nmcli, ok) values (?, '1', 7, ?, 'N')",
                   {numero, QStringLiteral("Iniciada...Emitindo...")});
        ASSERT_TRUE(nfe::estado::RegistraEntrega(b, QStringLiteral("1"), numero, 1, chave));
    }

    // The answer the monitor files for the request of chave: the authorised XML (100, 150) or
    // the denied copy, with its protocol of status cStat in environment tpAmb, as the stand-in
    // writes it. Its path.
    QString arquivaResposta(const QString& chave = kChave, const QString& cStat = QStringLiteral("100"),
                            const QString& mes = QStringLiteral("052024"), const QString& tpAmb = QStringLiteral("2"))
    {
        const bool autorizada = cStat == QLatin1String("100") || cStat == QLatin1String("150");
        const QString caminho = autorizada ? pastas.autorizados + mes + "/" + chave + "-procNFe.xml"
                                           : pastas.enviados + "Denegados/" + mes + "/" + chave + "-den.xml";
        const QByteArray nfe = pedido(chave).replace("<tpAmb>2</tpAmb>", "<tpAmb>" + tpAmb.toLatin1() + "</tpAmb>");
        EXPECT_TRUE(monitor->Grava(caminho, monitor->NfeProcessada(nfe, chave, cStat, QString())));
        return caminho;
    }
    // The outcome the owner records from that answer, as the follow-up does.
    nfe::estado::Registro registraResposta(const QString& chave = kChave, const QString& cStat = QStringLiteral("100"),
                                           const QString& numero = QStringLiteral("123"))
    {
        return nfe::estado::RegistraProtocolo(inst.banco(), QStringLiteral("1"), numero, arquivaResposta(chave, cStat));
    }

    // The invoice window open on that invoice (its fields written as the clerk left them).
    void abreJanelaNota(const QString& numero = QStringLiteral("123"), const QString& chave = kChave)
    {
        saida = std::make_unique<frmsaida>();
        auto escreve = [](QLineEdit* e, const QString& v) {
            const QSignalBlocker b(e);
            e->setText(v);
        };
        escreve(saida->txtchave, chave);
        escreve(saida->txtSerie, QStringLiteral("1"));
        escreve(saida->txtnfnr, numero);
        escreve(saida->txtCdCli, QStringLiteral("7"));
        escreve(saida->txtNmCli, kNomeLongo);
        escreve(saida->txtemail, QStringLiteral("compras@cliente.com.br"));
        escreve(saida->txtVrNF, QStringLiteral("R$ 150,00"));
    }

    // The writer's request in the send folder.
    void enviaPedido(const QString& chave = kChave)
    {
        ASSERT_TRUE(text::WriteFileAtomic(pastas.envio + chave + "-nfe.xml", pedido(chave)));
    }

    QString campo(const QString& tabela, const QString& coluna, const QString& numero = QStringLiteral("123"))
    {
        return inst.banco()
            ->Scalar("select " + coluna + " from " + tabela + " where nfnr = ? and serie = '1'", {numero})
            .toString();
    }

    TempInstall inst;
    clk::TestClock relogio{QDateTime(QDate(2024, 5, 6), QTime(10, 0))};
    standin::PastasUniNfe pastas;
    std::unique_ptr<standin::StandInUniNfe> monitor;
    std::unique_ptr<frmsaida> saida;
    int impressoes = 0;
};

}  // namespace emissao
