#include "nfe/frmverificaservico.h"

#include "nfe/consulta_servico.h"
#include "output/monitor_acbr.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

frmverificaservico::frmverificaservico(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmverificaservico"));
    setWindowTitle(QStringLiteral("Consulta Status do Serviço"));
    Command1 = new QPushButton(QStringLiteral("Consultar"), this);
    Command2 = new QPushButton(QStringLiteral("Fechar"), this);
    List1 = new QListWidget(this);
    List1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(Command1);
    botoes->addWidget(Command2);
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(List1, 1);
    raiz->addLayout(botoes);
    resize(560, 360);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

void frmverificaservico::Form_Load()
{
    try {
        db_ = db::OpenDatabase(settings::CaminhoDados());
    } catch (const db::DbError&) {
        db_.reset();  // reported by the first query
    }
}

void frmverificaservico::Form_Unload(bool& cancel)
{
    if (esperando_)
        cancel = true;
}

void frmverificaservico::Command2_Click() { Unload(); }

void frmverificaservico::Command1_Click()
{
    if (esperando_)
        return;
    auto erro = [] { dlg::MsgBox(QStringLiteral("ERRO NA CONSULTA!"), dlg::vbCritical, QStringLiteral("ATENÇÃO")); };
    try {
        const auto ambiente = settings::FirstLine(Var.PastaDados, QStringLiteral("ambiente.ini"));
        if (!ambiente || !db_)
            return erro();
        Var.Ambiente = ambiente->left(1);
        auto empresa = db_->OpenRecordset(QStringLiteral("select * from empresa"));
        if (empresa.Eof())
            return erro();
        Var.CodMunicipio = empresa["CDcid"].toString().trimmed();
        Var.CodUF = empresa["cdUF"].toString().trimmed();
        Var.CodPais = empresa["CDpais"].toString().trimmed();

        const QString carimbo = nfe::servico::Carimbo(clk::Now());
        const QStringList respostas = nfe::servico::ArquivosResposta(carimbo);
        // A query of the same second left its answers under these names: they are not this one's.
        for (const QString& r : respostas)
            if (fs::FileExists(r) && !fs::DeleteFile(fs::Resolve(r)))
                return erro();
        if (!text::WriteAllLines(fs::Resolve(nfe::servico::ArquivoPedido(carimbo)),
                                 nfe::servico::LinhasPedido(Var.Ambiente, Var.CodUF), true))
            return erro();
        List1->addItem(QStringLiteral("Consultando o servidor......"));
        QCoreApplication::processEvents();

        QString achado;
        esperando_ = true;
        Command1->setEnabled(false);
        const bool chegou = acbr::Espera(
            [&] {
                for (const QString& r : respostas)
                    if (fs::FileExists(r)) {
                        achado = fs::Resolve(r);
                        return true;
                    }
                return false;
            },
            [] {
                return dlg::MsgBox(QStringLiteral("Tempo limite esgotado! Deseja Aguardar...."),
                                   dlg::vbYesNo + dlg::vbQuestion, QStringLiteral("Atenção")) == dlg::vbYes;
            });
        esperando_ = false;
        Command1->setEnabled(true);
        if (!chegou) {
            List1->addItem(QStringLiteral("Abortado pelo usuário"));
            List1->addItem(QStringLiteral("Termino da consulta"));
            return;
        }
        const auto ultima = text::LastLine(achado);
        if (!ultima)
            return erro();
        const QString codigo = nfe::servico::Codigo(*ultima);
        auto tab = db_->OpenRecordset(QStringLiteral("select * from tabcodret order by cdret"));
        tab.FindFirst(QStringLiteral("cdret = ?"), {codigo});
        if (tab.NoMatch())
            List1->addItem(QStringLiteral("Retorno desconhecido."));
        else
            List1->addItem(tab["cdret"].toString() + " - " + tab["dserro"].toString());
        QCoreApplication::processEvents();
        List1->addItem(QStringLiteral("Termino da consulta"));
    } catch (const std::exception&) {
        esperando_ = false;
        Command1->setEnabled(true);
        erro();
    }
}
