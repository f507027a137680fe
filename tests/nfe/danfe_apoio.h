// What the DANFE tests share: an installation with the signing monitor's folders and an
// authorised XML in its month folder, the invoice saved and open in the invoice window, the
// emission monitor loaded on it (not shown), the command-file monitor stand-in answering, and
// the outside programs recorded.
#pragma once

#include "support/texto.h"

#include "invoice/frmsaida.h"
#include "nfe/danfe.h"
#include "nfe/danfe_monitor.h"
#include "nfe/estado_nfe.h"
#include "nfe/frmnfe.h"
#include "output/email_comum.h"
#include "output/monitor_acbr.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/text.h"
#include "shell/variaveis.h"
#include "standin_comandos.h"
#include "support/temp_install.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QSignalBlocker>
#include <memory>

namespace copias {

inline const QString kCnpj = QStringLiteral("12345678000195");
// Series 001, number 000000123, issuer kCnpj.
inline const QString kChave = QStringLiteral("35240512345678000195550010000001231052024064");
inline const QString kNome = QStringLiteral("COMERCIAL DE FERRAGENS E MATERIAIS DE CONSTRUCAO LTDA");

inline QString chaveDe(const QString& cnpj, int serie, int numero)
{
    return "352405" + cnpj + "55" + QString::number(serie).rightJustified(3, u'0')
           + QString::number(numero).rightJustified(9, u'0') + "1052024064";
}

inline bool esperaAte(const std::function<bool()>& cond, int ms = 10000)
{
    QDeadlineTimer limite(ms);
    while (!cond()) {
        if (limite.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class Copias {
public:
    // pastaUniNfe: a folder name under the installation, so that tests can give the paths
    // blanks, commas and parentheses.
    explicit Copias(const QString& pastaUniNfe = QStringLiteral("uninfe"))
    {
        const QString base = inst.root() + pastaUniNfe + "/";
        Var.PastaEnvio = base + "envio/";
        Var.PastaRetorno = base + "retorno/";
        Var.PastaAutorizados = base + "autorizados/";
        Var.PastaValidar = base + "validar/";
        Var.PastaEnviados = base + "enviados/";
        for (const QString& p : {Var.PastaEnvio, Var.PastaRetorno, Var.PastaAutorizados + "052024/",
                                 Var.PastaValidar + "validado/", Var.PastaEnviados})
            EXPECT_TRUE(fs::CreateFolder(p, true));
        Var.AnoMesNota = QStringLiteral("052024");
        Var.ModoEmissao = QStringLiteral("1");
        Var.EmitirNfe = QStringLiteral("S");
        Var.CnpjEmitente = kCnpj;
        Var.Ambiente = QStringLiteral("2");
        inst.banco()->Execute("update empresa set cpf = ?, cdUF = '35'", {kCnpj});
        Var.ImpressorDanfe = QStringLiteral("0");
        Var.LogotipoDanfe = QStringLiteral("NT");
        Var.TipoEnvioEmail = QStringLiteral("0");
        pastaPdf = inst.root() + "pdfs salvos/";
        EXPECT_TRUE(fs::CreateFolder(pastaPdf));
        inst.escreveDados("pastapdf.txt", {"C:\\antiga\\", pastaPdf + "  "});
        EXPECT_TRUE(fs::CreateFolder(acbr::Pasta(), true));
        acbr = std::make_unique<StandInComandos>(acbr::Pasta(), acbr::PastaPdf());
        acbr->start(5);
        nfe::Ganchos() = {};
    }
    ~Copias() { nfe::Ganchos() = {}; }

    QString xml(const QString& chave = kChave) const
    {
        return Var.PastaAutorizados + "052024/" + chave + "-procNFe.xml";
    }
    QString pdfAoLado(const QString& chave = kChave) const
    {
        return Var.PastaAutorizados + "052024/" + chave + "-nfe.pdf";
    }
    QString copiaSalva() const { return pastaPdf + "NF_123_" + kNome + ".pdf"; }

    // The authorised XML as the signing monitor archives it.
    void autoriza(const QString& chave = kChave)
    {
        ASSERT_TRUE(text::WriteFileAtomic(
            xml(chave), ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc><protNFe><infProt><tpAmb>2</tpAmb><chNFe>" + chave
                         + "</chNFe><cStat>100</cStat></infProt></protNFe></nfeProc>")
                            .toUtf8()));
    }

    // The invoice saved and its number taken, as the invoice window leaves them, then marked handed
    // over by the NF-e's owner, as the emission marks it before its request leaves.
    void gravaNota()
    {
        auto b = inst.banco();
        b->Execute("insert into nf_dados (nfnr, serie, Chave, cdcli, nmcli, ok) values ('123', '1', ?, 7, ?, 'N')",
                   {kChave, kNome});
        b->Execute("insert into nf_controle (nfnr, serie, cdcli, nmcli, ok) values ('123', '1', 7, ?, 'N')",
                   {QStringLiteral("Iniciada...Emitindo...")});
        ASSERT_TRUE(nfe::estado::RegistraEntrega(b, QStringLiteral("1"), QStringLiteral("123"), 1, kChave));
    }

    void abreJanelaNota(const QString& nome = kNome)
    {
        saida = std::make_unique<frmsaida>();
        auto escreve = [](QLineEdit* e, const QString& v) {
            const QSignalBlocker b(e);
            e->setText(v);
        };
        escreve(saida->txtchave, kChave);
        escreve(saida->txtSerie, QStringLiteral("1"));
        escreve(saida->txtnfnr, QStringLiteral("123"));
        escreve(saida->txtCdCli, QStringLiteral("7"));
        escreve(saida->txtNmCli, nome);
        escreve(saida->txtemail, QStringLiteral("compras@cliente.com.br"));
    }

    // The emission monitor as the follow-up leaves it once the NF-e is authorised.
    frmnfe& abreMonitor(const QString& chave = kChave)
    {
        monitor = std::make_unique<frmnfe>();
        monitor->Load();
        monitor->txtchave->setText(chave);
        monitor->txtNF->setText(QStringLiteral("000000000000123"));
        monitor->txtSerie->setText(QStringLiteral("1"));
        monitor->CodigoStatus = QStringLiteral("100");
        monitor->MostraPasta(Var.PastaAutorizados + "052024");
        monitor->File1->setPattern(chave + "-procNFe.xml");
        monitor->File1->Refresh();
        return *monitor;
    }

    // Everything ready for a normal emission's print.
    frmnfe& pronto()
    {
        autoriza();
        gravaNota();
        abreJanelaNota();
        return abreMonitor();
    }

    QString campo(const QString& tabela, const QString& coluna)
    {
        return inst.banco()->Scalar("select " + coluna + " from " + tabela + " where nfnr = '123' and serie = '1'")
            .toString();
    }

    // The calls to outside programs of one kind.
    std::vector<proc::Recorder::Call> chamadas(proc::Recorder::Call::Kind tipo) const
    {
        std::vector<proc::Recorder::Call> out;
        for (const auto& c : programas.calls())
            if (c.kind == tipo)
                out.push_back(c);
        return out;
    }

    TempInstall inst;
    clk::TestClock relogio{QDateTime(QDate(2024, 5, 6), QTime(10, 0, 0))};
    proc::Recorder programas;
    QString pastaPdf;
    std::unique_ptr<StandInComandos> acbr;
    std::unique_ptr<frmsaida> saida;
    std::unique_ptr<frmnfe> monitor;
};

}  // namespace copias
