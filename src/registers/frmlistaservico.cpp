#include "registers/frmlistaservico.h"

#include "platform/dialogs.h"
#include "platform/text.h"
#include "registers/fiscal_comum.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace fiscal {

ResultadoLista RecarregaLista(const db::DatabasePtr& banco, const QString& arquivo, const QString& tipo)
{
    ResultadoLista r;
    // Blank lines are kept inside a list, but a file of nothing else (or none at all) would
    // only empty it, and one cut in a line would replace the list by a part of it: the list
    // stays as it is.
    const auto linhas = LeTabelaInteira(arquivo, &r.erro, QStringLiteral("A lista atual foi mantida."));
    if (!linhas)
        return r;
    try {
        // One transaction: the list is never seen half replaced, and thousands of rows are
        // written in one go instead of one disk flush each.
        db::Transaction t(banco);
        banco->Execute(QStringLiteral("delete from tabncmelc where tipo = ?"), {tipo});
        int n = 0;
        for (const QString& linha : *linhas) {
            banco->Execute(QStringLiteral("insert into tabncmelc (tipo, texto) values (?, ?)"),
                           {tipo, linha.left(255)});
            if (++n % 500 == 0)
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        t.Commit();
        r.linhas = n;
        r.ok = true;
    } catch (const std::exception& e) {
        r.erro = QString::fromUtf8(e.what());
    }
    return r;
}

}  // namespace fiscal

frmlistaservico::frmlistaservico(QWidget* parent) : Form(parent)
{
    setWindowTitle(QStringLiteral("Lista de Serviços - LC 116/03"));
    Command1 = new QPushButton(QStringLiteral("Atualizar LC 116/03"), this);
    Command2 = new QPushButton(QStringLiteral("Atualizar NCM-SH"), this);
    Command3 = new QPushButton(QStringLiteral("Filtrar Por Palavra Chave"), this);
    DBGrid1 = new fiscal::GradeFiscal(this);
    DBGrid1->defineColunas({{"texto", "Código"}});
    QFont fixa(QStringLiteral("Courier New"));
    fixa.setStyleHint(QFont::TypeWriter);
    DBGrid1->setFont(fixa);

    auto* botoes = new QHBoxLayout;
    botoes->addWidget(Command1);
    botoes->addWidget(Command2);
    botoes->addWidget(Command3);
    botoes->addStretch(1);
    auto* principal = new QVBoxLayout(this);
    principal->addLayout(botoes);
    principal->addWidget(DBGrid1, 1);
    resize(900, 560);

    setEscCloses();
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
}

QString frmlistaservico::tipoDoModo()
{
    return Var.ModoListaServico.toString() == QLatin1String("NCM") ? QStringLiteral("NCM")
                                                                    : QStringLiteral("LC");
}

void frmlistaservico::abre(const QString& tipo, const QString& palavra, bool filtra)
{
    if (filtra)
        Data1 = db_->OpenRecordset(QStringLiteral("select * from tabncmelc where tipo = ? and jetlike(texto, ?)"),
                                   {tipo, QStringLiteral("*") + palavra + QStringLiteral("*")});
    else
        Data1 = db_->OpenRecordset(QStringLiteral("select * from tabncmelc where tipo = ?"), {tipo});
    DBGrid1->Preenche(Data1);
}

void frmlistaservico::Form_Load()
{
    const QString tipo = tipoDoModo();
    setWindowTitle(tipo == QLatin1String("NCM") ? QStringLiteral("NCM") : QStringLiteral("Lei Complementar 116/03"));
    try {
        db_ = db::OpenDatabase(settings::CaminhoDados());
        abre(tipo);
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
        Unload();
    }
}

void frmlistaservico::atualiza(const QString& arquivo, const QString& tipo)
{
    if (dlg::MsgBox(QStringLiteral("Confirma a Operação?"),
                    dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2,
                    QStringLiteral("ATENÇÃO")) != dlg::vbYes)
        return;
    const auto r = fiscal::RecarregaLista(db_, settings::PathIn(Var.PastaDados, arquivo), tipo);
    if (!r.ok) {
        fiscal::MostraErro(r.erro);
        return;
    }
    try {
        abre(tipo);
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
    }
    dlg::MsgBox(QStringLiteral("Concluído!"), dlg::vbOKOnly + dlg::vbInformation, QStringLiteral("ATENÇÃO"));
}

void frmlistaservico::Command1_Click()
{
    atualiza(QStringLiteral("lc11603.txt"), QStringLiteral("LC"));
}

void frmlistaservico::Command2_Click()
{
    atualiza(QStringLiteral("ncmsh.txt"), QStringLiteral("NCM"));
}

void frmlistaservico::Command3_Click()
{
    const QString palavra = dlg::InputBox(QStringLiteral("Digite a palavra chave:"), QStringLiteral("Filtro"));
    const QString tipo = tipoDoModo();
    setWindowTitle(tipo == QLatin1String("NCM") ? QStringLiteral("NCM") : QStringLiteral("Lei Complementar 116/03"));
    try {
        abre(tipo, palavra, true);
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
    }
    DBGrid1->setFocus();
}
