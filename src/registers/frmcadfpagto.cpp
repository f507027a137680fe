#include "registers/frmcadfpagto.h"

#include "platform/dialogs.h"
#include "platform/vb.h"
#include "registers/fiscal_comum.h"
#include "shell/rotinas.h"
#include "shell/settings.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace fiscal {

bool IntervaloConfere(const QString& qtp, const QString& intervalo)
{
    if (!vb::IsNumeroDigitado(qtp))
        return true;
    return double(intervalo.count(u';') + 1) == vb::CNumeroDigitado(qtp);
}

QString PrazoRecusado(const QString& qtp, const QString& intervalo)
{
    const auto n = vb::NumeroDigitado(qtp);
    if (!n || *n < 1 || *n != double(qint64(*n)))
        return QStringLiteral("Quantidade de parcelas inválida: %1").arg(qtp.trimmed());
    if (intervalo.trimmed().isEmpty())
        return QStringLiteral("Informe o(s) intervalo(s)!");
    for (const QString& parte : intervalo.split(u';')) {
        const QString dias = parte.trimmed();
        if (!rotinas::SoDigitos(dias) || dias.size() > 4)
            return QStringLiteral("Intervalo inválido: \"%1\" não é um número de dias!").arg(dias);
    }
    if (!IntervaloConfere(qtp, intervalo))
        return QStringLiteral("Intervalo não confere com a quantidade de parcelas!");
    return {};
}

}  // namespace fiscal

frmcadfpagto::frmcadfpagto(QWidget* parent) : Form(parent)
{
    setWindowTitle(QStringLiteral("Formas de Pagamento - Cadastro Manutenção | * = Campo de preenchimento obrigatório"));
    txtcdfp = new QLineEdit(this);
    txtqtp = new QLineEdit(this);
    txtinter = new QLineEdit(this);
    Command1 = new QPushButton(QStringLiteral("Salvar"), this);
    Command2 = new QPushButton(QStringLiteral("Novo Cadastro"), this);
    DBGrid1 = new fiscal::GradeFiscal(this);
    // The code is the counter the table assigns: not editable in the grid either.
    // A cell is taken as the boxes take a term: the count and the interval agree, whichever of
    // the two was typed.
    auto prazo = [](bool contagem) -> fiscal::RegraCelula {
        return [contagem](const fiscal::GradeFiscal& g, int linha, const QString& t) {
            return fiscal::PrazoRecusado(contagem ? t : g.texto(linha, QStringLiteral("qtp")),
                                         contagem ? g.texto(linha, QStringLiteral("intervalo")) : t);
        };
    };
    DBGrid1->defineColunas({{"cdfp", "Código", false},
                            {"qtp", "Qt.Parcela", true, {}, true, false, prazo(true)},
                            {"intervalo", "Intervalo(s)", true, {}, false, false, prazo(false)}});

    auto* campos = new QGridLayout;
    fiscal::PoeCampo(campos, 0, 0, QStringLiteral("Código"), txtcdfp);
    fiscal::PoeCampo(campos, 0, 1, QStringLiteral("Qt.Parcela *"), txtqtp);
    fiscal::PoeCampo(campos, 0, 2, QStringLiteral("Intervalo(s) *"), txtinter);
    campos->setColumnStretch(2, 1);
    campos->addWidget(Command1, 2, 0);
    campos->addWidget(Command2, 2, 2, Qt::AlignRight);
    auto* principal = new QVBoxLayout(this);
    principal->addLayout(campos);
    principal->addWidget(DBGrid1, 1);
    resize(640, 460);

    QWidget* ordem[] = {txtcdfp, txtqtp, txtinter, Command1, Command2, DBGrid1};
    for (size_t i = 1; i < std::size(ordem); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);

    setEnterAsTab();
    setEscCloses();
    setUpperCaseAll();
    markFocusAll();

    onChange(txtcdfp, [this] { txtcdfp_Change(); });
    onLostFocus(txtinter, [this] { txtinter_LostFocus(); });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid1_DblClick(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    DBGrid1->gravaLinha = [this](int linha, qint64*) { return gravaLinhaGrade(linha); };
}

void frmcadfpagto::Form_Load()
{
    try {
        db_ = db::OpenDatabase(settings::CaminhoDados());
        // rid: the grid writes a row it changed back by its rowid.
        Data1 = db_->OpenRecordset(QStringLiteral("select *, rowid as rid from fpagto order by qtp"));
        DBGrid1->Preenche(Data1);
        DBGrid1->permiteEdicao(true, false);
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
        Unload();
    }
}

void frmcadfpagto::Form_Unload(bool& cancel)
{
    // A cell changed in the grid is written when the window closes, as when its row is left; one
    // refused keeps the window open for the clerk to type it again.
    if (!DBGrid1->GravaPendente())
        cancel = true;
}

void frmcadfpagto::txtcdfp_Change()
{
    try {
        const auto c = fiscal::CriterioLike(QStringLiteral("cdfp"), txtcdfp->text());
        Data1.FindFirst(c.sql, c.params);
        if (!Data1.NoMatch()) {
            txtqtp->setText(fiscal::TextoCampo(Data1[QStringLiteral("qtp")].value()));
            txtinter->setText(Data1[QStringLiteral("intervalo")].toString());
            return;
        }
    } catch (const std::exception&) {
    }
    txtqtp->clear();
    txtinter->clear();
}

void frmcadfpagto::txtinter_LostFocus()
{
    if (!fiscal::IntervaloConfere(txtqtp->text(), txtinter->text()))
        dlg::MsgBox(QStringLiteral("Intervalo não confere com a quantidade de parcelas!"),
                    dlg::vbOKOnly + dlg::vbExclamation, QStringLiteral("ATENÇÃO"));
}

void frmcadfpagto::DBGrid1_DblClick()
{
    const int r = DBGrid1->currentRow();
    if (r < 0)
        return;
    txtcdfp->setText(DBGrid1->texto(r, QStringLiteral("cdfp")));
    txtcdfp->setFocus();
}

void frmcadfpagto::Command1_Click()
{
    if (txtinter->text().isEmpty() || !vb::IsNumeroDigitado(txtqtp->text())) {
        dlg::MsgBox(QStringLiteral("Dados incompletos!"), dlg::vbOKOnly + dlg::vbExclamation,
                    QStringLiteral("ATENÇÃO"));
        return;
    }
    // A term the invoice could not make its instalments from is not kept.
    if (const QString motivo = fiscal::PrazoRecusado(txtqtp->text(), txtinter->text()); !motivo.isEmpty()) {
        dlg::MsgBox(motivo, dlg::vbOKOnly + dlg::vbExclamation, QStringLiteral("ATENÇÃO"));
        txtinter->setFocus();
        return;
    }
    try {
        Data1.Requery();
        const auto c = fiscal::CriterioLike(QStringLiteral("cdfp"), txtcdfp->text());
        Data1.FindFirst(c.sql, c.params);
        if (Data1.NoMatch())
            Data1.AddNew();
        else
            Data1.Edit();
        Data1[QStringLiteral("qtp")] = vb::CNumeroDigitado(txtqtp->text());
        Data1[QStringLiteral("intervalo")] = txtinter->text();
        Data1.Update();
    } catch (const std::exception& e) {
        fiscal::CancelaEMostraErro(Data1, e);
        return;
    }
    Command2_Click();
}

void frmcadfpagto::Command2_Click()
{
    txtcdfp->clear();
    txtqtp->clear();
    txtinter->clear();
    try {
        // A cell refused stays for the clerk to type again: the list is not read over it.
        if (!DBGrid1->GravaPendente())
            return;
        Data1.Requery();
        DBGrid1->Preenche(Data1);
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
    }
    txtcdfp->setFocus();
}

bool frmcadfpagto::gravaLinhaGrade(int linha)
{
    // The grid refuses a count or an interval the boxes would refuse.
    const auto qtp = vb::NumeroDigitado(DBGrid1->texto(linha, QStringLiteral("qtp")));
    try {
        Data1.FindFirst(QStringLiteral("rowid = ?"), {DBGrid1->chave(linha)});
        if (Data1.NoMatch())
            return false;
        Data1.Edit();
        Data1[QStringLiteral("qtp")] = qtp ? QVariant(*qtp) : QVariant();
        Data1[QStringLiteral("intervalo")] = DBGrid1->texto(linha, QStringLiteral("intervalo"));
        Data1.Update();
        return true;
    } catch (const std::exception& e) {
        fiscal::CancelaEMostraErro(Data1, e);
        return false;
    }
}
