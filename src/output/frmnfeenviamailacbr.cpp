#include "output/frmnfeenviamailacbr.h"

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
    auto* g = new QGridLayout(this);
    txtwDest = new QLineEdit(this);
    txtwDest->setObjectName("txtwDest");
    List1 = new QListWidget(this);
    List1->setObjectName("List1");
    List1->setFont(QFont(QStringLiteral("Courier New")));
    Command2 = new QPushButton(QStringLiteral("Enviar"), this);
    Command2->setObjectName("Command2");
    Command1 = new QPushButton(QStringLiteral("Voltar"), this);
    Command1->setObjectName("Command1");
    L_Msg = new QLabel(QStringLiteral("AGUARDE... ENVIANDO..."), this);
    L_Msg->setObjectName("L_Msg");
    L_Msg->setVisible(false);
    g->addWidget(new QLabel(QStringLiteral("Destinatário(s)"), this), 0, 0);
    g->addWidget(txtwDest, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Anexos"), this), 1, 0);
    g->addWidget(List1, 1, 1);
    g->addWidget(L_Msg, 2, 0, 1, 2);
    auto* b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(Command2);
    b->addWidget(Command1);
    g->addLayout(b, 3, 0, 1, 2);
    resize(600, 360);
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
    fs::DeleteFile(acbr::SaidaNfe());
    L_Msg->setText(QStringLiteral("AGUARDE... ENVIANDO..."));
    L_Msg->setVisible(true);
    Command2->setEnabled(false);
    const QString dest = txtwDest->text();
    const QStringList destinatarios = dest.isEmpty() ? QStringList() : dest.split(u';');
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
            // A command the monitor has not taken yet is never overwritten.
            auto livre = [] { return !fs::FileExists(acbr::EntradaNfe()); };
            auto pergunta = [] {
                return dlg::MsgBox(QStringLiteral("Tempo esgotado! Deseja Aguardar mais 60 segundos?"),
                                   dlg::vbYesNo + dlg::vbQuestion, QStringLiteral("Atenção")) == dlg::vbYes;
            };
            auto texto = [](int n) {
                return "Aguarde.. enviando... tempo... " + QString::number(n) + " Segundo(s)";
            };
            if (!acbr::Espera(livre, pergunta, L_Msg, texto, 60, 60)
                || !acbr::GravaComando(acbr::Pasta() + "EntNfe.TXT",
                                       "NFE.EnviarEmail(" + para + "," + *xml + ",1,Nota Fiscal Eletronica)", &erro)) {
                L_Msg->setVisible(false);
                Command2->setEnabled(true);
                if (!erro.isEmpty())
                    dlg::MsgBox("70 " + erro, dlg::vbExclamation, QStringLiteral("Atenção"));
                return;
            }
            if (!acbr::Espera([] { return fs::FileExists(acbr::SaidaNfe()); }, pergunta, L_Msg, texto, 60, 60)) {
                L_Msg->setVisible(false);
                Command2->setEnabled(true);
                return;
            }
            const auto linhas = acbr::LeResposta(acbr::SaidaNfe());
            L_Msg->setText(linhas && !linhas->isEmpty() ? linhas->first().trimmed().toUpper() : QString());
            fs::DeleteFile(acbr::SaidaNfe());
        }
    }
    Command2->setEnabled(true);
}

void frmNfeEnviaMailAcbr::Command1_Click() { Unload(); }
