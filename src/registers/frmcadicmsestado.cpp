#include "registers/frmcadicmsestado.h"

#include "platform/dialogs.h"
#include "platform/vb.h"
#include "registers/fiscal_comum.h"
#include "shell/settings.h"

#include <QVBoxLayout>

frmcadicmsestado::frmcadicmsestado(QWidget* parent) : Form(parent)
{
    setWindowTitle(QStringLiteral("Manutenção Aliquota interna de ICMS  por estado"));
    DBGrid1 = new fiscal::GradeFiscal(this);
    // State and code are locked; only the two rates change.
    // The rates are number columns that the NF-e writer reads: no text goes into them.
    DBGrid1->defineColunas({{"UF", "UF", false},
                            {"CDUF", "Cod.UF", false},
                            {"IcmsIE", "ICMS I.E.", true, {}, true},
                            {"IcmsP", "ICMS Partilha", true, {}, true}});
    QFont fixa(QStringLiteral("Courier New"));
    fixa.setStyleHint(QFont::TypeWriter);
    DBGrid1->setFont(fixa);
    auto* principal = new QVBoxLayout(this);
    principal->addWidget(DBGrid1);
    resize(480, 620);
    setEscCloses();
    DBGrid1->gravaLinha = [this](int linha, qint64*) { return gravaLinhaGrade(linha); };
}

void frmcadicmsestado::Form_Load()
{
    try {
        db_ = db::OpenDatabase(settings::CaminhoDados());
        // rid: the grid writes a row it changed back by its rowid.
        Data1 = db_->OpenRecordset(QStringLiteral("select *, rowid as rid from Icms_Partilha order by uf"));
        DBGrid1->Preenche(Data1);
        DBGrid1->permiteEdicao(true, false);
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
        Unload();
    }
}

void frmcadicmsestado::Form_Unload(bool& cancel)
{
    // A rate typed and not yet left is written before the window closes; one refused keeps the
    // window open for the clerk to type it again.
    if (!DBGrid1->GravaPendente()) {
        cancel = true;
        return;
    }
    Data1.Close();
}

bool frmcadicmsestado::gravaLinhaGrade(int linha)
{
    const QString ie = DBGrid1->texto(linha, QStringLiteral("IcmsIE"));
    const QString p = DBGrid1->texto(linha, QStringLiteral("IcmsP"));
    // The grid refuses a rate typed with no number; one never given stays empty.
    auto valor = [](const QString& t) {
        const auto v = vb::NumeroDigitado(t);
        return v ? QVariant(*v) : QVariant();
    };
    try {
        Data1.FindFirst(QStringLiteral("rowid = ?"), {DBGrid1->chave(linha)});
        if (Data1.NoMatch())
            return false;
        Data1.Edit();
        Data1[QStringLiteral("IcmsIE")] = valor(ie);
        Data1[QStringLiteral("IcmsP")] = valor(p);
        Data1.Update();
        return true;
    } catch (const std::exception& e) {
        fiscal::CancelaEMostraErro(Data1, e);
        return false;
    }
}
