#include "registers/frmbuscamsg.h"

#include "platform/vb.h"
#include "registers/fiscal_comum.h"
#include "shell/settings.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

namespace fiscal {

QString AnexaMensagem(const QString& caixa, const QString& mensagem, bool porEnter)
{
    const QString m = vb::Trim(mensagem);
    if (porEnter)
        return caixa + QStringLiteral(" ") + m;
    return vb::Trim(caixa) + QStringLiteral(";") + m;
}

QWidget* CaixaMensagemNota()
{
    for (FormServices* f : Forms::open()) {
        QWidget* w = f->widget();
        if (!w || (QLatin1String(w->metaObject()->className()) != QLatin1String("frmsaida") &&
                   w->objectName() != QLatin1String("frmsaida")))
            continue;
        if (QWidget* caixa = w->findChild<QWidget*>(QStringLiteral("txtmsg2")))
            return caixa;
    }
    return nullptr;
}

}  // namespace fiscal

namespace {

QString textoDe(QWidget* caixa)
{
    if (auto* p = qobject_cast<QPlainTextEdit*>(caixa))
        return p->toPlainText();
    if (auto* t = qobject_cast<QTextEdit*>(caixa))
        return t->toPlainText();
    if (auto* l = qobject_cast<QLineEdit*>(caixa))
        return l->text();
    return QString();
}

void defineTexto(QWidget* caixa, const QString& texto)
{
    if (auto* p = qobject_cast<QPlainTextEdit*>(caixa))
        p->setPlainText(texto);
    else if (auto* t = qobject_cast<QTextEdit*>(caixa))
        t->setPlainText(texto);
    else if (auto* l = qobject_cast<QLineEdit*>(caixa))
        l->setText(texto);
}

}  // namespace

frmbuscamsg::frmbuscamsg(QWidget* parent) : Form(parent)
{
    setWindowTitle(QStringLiteral("Mensagem NF - Localização"));
    DBGrid1 = new fiscal::GradeFiscal(this);
    DBGrid1->defineColunas({{"msg", "Mensagem"}});
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto* principal = new QVBoxLayout(this);
    principal->addWidget(DBGrid1, 1);
    resize(700, 440);
    setEscCloses();
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid1_DblClick(); });
}

void frmbuscamsg::Form_Load()
{
    try {
        db_ = db::OpenDatabase(settings::CaminhoDados());
        Data1 = db_->OpenRecordset(QStringLiteral("select * from msgnf order by msg"));
        DBGrid1->Preenche(Data1);
        if (DBGrid1->rowCount() > 0)
            DBGrid1->setCurrentCell(0, 0);
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
        Unload();
    }
}

void frmbuscamsg::Form_KeyDown(QKeyEvent* e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && DBGrid1->hasFocus()) {
        e->accept();
        DBGrid1_KeyDown(Qt::Key_Return);
    }
}

void frmbuscamsg::DBGrid1_DblClick()
{
    escolhe(false);
}

void frmbuscamsg::DBGrid1_KeyDown(int tecla)
{
    if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter)
        escolhe(true);
}

void frmbuscamsg::escolhe(bool porEnter)
{
    const int r = DBGrid1->currentRow();
    if (r < 0)
        return;
    // The stored message keeps its CR LF; the box takes the line ends it uses itself.
    const QString msg = DBGrid1->texto(r, QStringLiteral("msg")).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (QWidget* caixa = fiscal::CaixaMensagemNota())
        defineTexto(caixa, fiscal::AnexaMensagem(textoDe(caixa), msg, porEnter));
    Unload();
}
