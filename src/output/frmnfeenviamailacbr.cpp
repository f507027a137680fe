#include "output/frmnfeenviamailacbr.h"
#include "output/email_comum.h"

#include "output/janelas_saida.h"
#include "output/monitor_acbr.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/vb.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cmath>

frmNfeEnviaMailAcbr::frmNfeEnviaMailAcbr(QWidget* parent) : Form(parent)
{
    setObjectName("frmNfeEnviaMailAcbr");
    setWindowTitle(QStringLiteral("Envia Email"));
    const email::ControlesEnvioMonitor c = email::MontaEnvioMonitor(this);
    txtwDest = c.txtwDest;
    List1 = c.List1;
    Command2 = c.Command2;
    Command1 = c.Command1;
    L_Msg = c.L_Msg;
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

void frmNfeEnviaMailAcbr::Form_Load()
{
    if (auto e = saida::TomaEntregaEmail(QStringLiteral("frmNfeEnviaMailAcbr")))
        List1->addItems(e->anexos);
    // The recipients of the invoice open in the invoice window.
    QWidget* saidaJanela = nullptr;
    for (QWidget* w : Forms::all())
        if (w->objectName() == QLatin1String("frmsaida"))
            saidaJanela = w;
    if (!saidaJanela)
        return;
    auto* cd = saidaJanela->findChild<QLineEdit*>("txtCdCli");
    auto* mail = saidaJanela->findChild<QLineEdit*>("txtemail");
    if (cd && vb::IsNumeric(cd->text())) {
        db::DatabasePtr banco = db::OpenDatabase(settings::CaminhoDados());
        auto rs = banco->OpenRecordset(QStringLiteral("select email from clientes where cdcli = ?"),
                                       {qlonglong(std::trunc(vb::Val(cd->text())))});
        txtwDest->clear();
        for (; !rs.Eof(); rs.MoveNext())
            txtwDest->setText(rs["email"].toString().trimmed().toLower());
    }
    const QString digitado = mail ? mail->text().trimmed() : QString();
    if (!digitado.isEmpty() && digitado.toLower() != txtwDest->text().trimmed().toLower()) {
        if (txtwDest->text().isEmpty())
            txtwDest->setText(digitado.toLower());
        else
            txtwDest->setText(txtwDest->text() + ";" + digitado);
    }
}

void frmNfeEnviaMailAcbr::Command2_Click()
{
    L_Msg->setText(QStringLiteral("AGUARDE... ENVIANDO..."));
    L_Msg->setVisible(true);
    Command2->setEnabled(false);
    const QString dest = txtwDest->text();
    const QStringList destinatarios = dest.isEmpty() ? QStringList() : dest.split(u';');
    // Each command is a whole mail to the monitor, which keeps one open at a time: the channel
    // is this window's from the first command to the answer of the last.
    acbr::CanalEmail canal;
    if (!destinatarios.isEmpty() && List1->count() > 0) {
        if (!(canal = acbr::TomaCanalEmail(L_Msg))) {
            L_Msg->setVisible(false);
            Command2->setEnabled(true);
            return;
        }
        L_Msg->setText(QStringLiteral("AGUARDE... ENVIANDO..."));
        // An answer left from before; under the channel, never another mail's.
        acbr::Pedido(L_Msg, &canal, nullptr, acbr::Pedido::Arquivos::EmailNfe).DescartaResposta();
    }
    for (const QString& para : destinatarios) {
        for (int i = 0; i < List1->count(); ++i) {
            L_Msg->setText(QStringLiteral("AGUARDE... ENVIANDO..."));
            List1->setCurrentRow(i);
            const auto xml = acbr::ArgumentoSemAspas(List1->item(i)->text());
            // An argument that could close the command early would hand the monitor another one.
            if (!acbr::ArgumentoSeguro(para, false) || !xml) {
                Command2->setEnabled(true);
                dlg::MsgBox("Erro! Destinatário ou arquivo com caractere não permitido: " + para + " "
                                + List1->item(i)->text(),
                            dlg::vbExclamation, QStringLiteral("Atenção"));
                return;
            }
            QString erro;
            acbr::Pedido pedido(L_Msg, &canal, nullptr, acbr::Pedido::Arquivos::EmailNfe);
            auto pergunta = [] {
                return dlg::MsgBox(QStringLiteral("Tempo esgotado! Deseja Aguardar mais 60 segundos?"),
                                   dlg::vbYesNo + dlg::vbQuestion, QStringLiteral("Atenção")) == dlg::vbYes;
            };
            auto texto = [](int n) {
                return "Aguarde.. enviando... tempo... " + QString::number(n) + " Segundo(s)";
            };
            // A command the monitor has not taken yet is never overwritten.
            if (!pedido || !acbr::Espera([&] { return !pedido.ComandoPendente(); }, pergunta, L_Msg, texto, 60, 60)
                || !pedido.Envia("NFE.EnviarEmail(" + para + "," + *xml + ",1,Nota Fiscal Eletronica)", &erro)) {
                L_Msg->setVisible(false);
                Command2->setEnabled(true);
                if (!erro.isEmpty())
                    dlg::MsgBox("70 " + erro, dlg::vbExclamation, QStringLiteral("Atenção"));
                return;
            }
            if (!pedido.AguardaResposta(pergunta, L_Msg, texto, 60, 60)) {
                L_Msg->setVisible(false);
                Command2->setEnabled(true);
                return;
            }
            const auto linhas = pedido.LeResposta();
            L_Msg->setText(linhas && !linhas->isEmpty() ? linhas->first().trimmed().toUpper() : QString());
        }
    }
    Command2->setEnabled(true);
}

void frmNfeEnviaMailAcbr::Command1_Click() { Unload(); }
