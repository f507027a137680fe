#include "registers/fiscal_comum.h"

#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/forms.h"
#include "platform/clock.h"
#include "platform/vb.h"
#include "shell/rotinas.h"

#include <algorithm>

#include <QApplication>
#include <QFile>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace fiscal {

QString TextoCampo(const QVariant& valor)
{
    if (!valor.isValid() || valor.isNull())
        return QString();
    const int t = valor.typeId();
    if (t == QMetaType::Double || t == QMetaType::Float)
        return vb::Format(valor);
    return valor.toString();
}

GradeFiscal::GradeFiscal(QWidget* parent) : QTableWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setStretchLastSection(true);
    connect(this, &QTableWidget::currentCellChanged, this,
            [this](int linha, int, int linhaAnterior, int) { aoMudarCelula(linha, linhaAnterior); });
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* i) { aoMudarItem(i); });
}

void GradeFiscal::defineColunas(const std::vector<ColunaGrade>& colunas)
{
    colunas_ = colunas;
    setColumnCount(int(colunas_.size()));
    QStringList titulos;
    for (const auto& c : colunas_)
        titulos << c.titulo;
    setHorizontalHeaderLabels(titulos);
}

int GradeFiscal::coluna(const QString& campo) const
{
    for (size_t i = 0; i < colunas_.size(); ++i)
        if (colunas_[i].campo.compare(campo, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void GradeFiscal::defineFlags(QTableWidgetItem* item, int col) const
{
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (editar_ && colunas_[size_t(col)].editavel)
        f |= Qt::ItemIsEditable;
    item->setFlags(f);
}

bool GradeFiscal::Preenche(db::Recordset& rs, int maxLinhas)
{
    try {
        return preencheLinhas(rs, maxLinhas);
    } catch (...) {
        setRowCount(0);
        chaves_.clear();
        originais_.clear();
        setUpdatesEnabled(true);
        preenchendo_ = false;
        throw;
    }
}

bool GradeFiscal::preencheLinhas(db::Recordset& rs, int maxLinhas)
{
    preenchendo_ = true;
    pendente_ = -1;
    setRowCount(0);
    chaves_.clear();
    originais_.clear();

    int rid = -1;
    for (int i = 0; i < rs.FieldCount(); ++i)
        if (rs.FieldName(i).compare(QLatin1String("rid"), Qt::CaseInsensitive) == 0)
            rid = i;
    std::vector<int> indices;
    for (const auto& c : colunas_) {
        int idx = -1;
        for (int i = 0; i < rs.FieldCount(); ++i)
            if (rs.FieldName(i).compare(c.campo, Qt::CaseInsensitive) == 0)
                idx = i;
        indices.push_back(idx);
    }

    if (!(rs.Bof() && rs.Eof()))
        rs.MoveFirst();
    setUpdatesEnabled(false);
    bool cortada = false;
    while (!rs.Eof()) {
        if (maxLinhas >= 0 && rowCount() >= maxLinhas) {
            cortada = true;
            break;
        }
        const int r = rowCount();
        insertRow(r);
        QStringList textos;
        for (size_t c = 0; c < colunas_.size(); ++c) {
            const QString t = indices[c] < 0              ? QString()
                              : colunas_[c].formato.isEmpty() ? TextoCampo(rs[indices[c]].value())
                                                              : vb::Format(rs[indices[c]].value(), colunas_[c].formato);
            auto* item = new QTableWidgetItem(t);
            defineFlags(item, int(c));
            setItem(r, int(c), item);
            textos << t;
        }
        chaves_.push_back(rid >= 0 ? rs[rid].toLongLong() : qint64(r));
        originais_.push_back(textos);
        rs.MoveNext();
    }
    if (adicionar_)
        acrescentaLinhaNova();
    setUpdatesEnabled(true);
    resizeColumnsToContents();
    preenchendo_ = false;
    return cortada;
}

void GradeFiscal::acrescentaLinhaNova()
{
    const bool antes = preenchendo_;
    preenchendo_ = true;
    const int r = rowCount();
    insertRow(r);
    QStringList vazios;
    for (size_t c = 0; c < colunas_.size(); ++c) {
        auto* item = new QTableWidgetItem(QString());
        defineFlags(item, int(c));
        setItem(r, int(c), item);
        vazios << QString();
    }
    chaves_.push_back(-1);
    originais_.push_back(vazios);
    preenchendo_ = antes;
}

QString GradeFiscal::texto(int linha, const QString& campo) const
{
    const int c = coluna(campo);
    if (c < 0 || linha < 0 || linha >= rowCount())
        return QString();
    const QTableWidgetItem* i = item(linha, c);
    return i ? i->text() : QString();
}

void GradeFiscal::defineTexto(int linha, const QString& campo, const QString& t)
{
    const int c = coluna(campo);
    if (c < 0 || linha < 0 || linha >= rowCount())
        return;
    if (QTableWidgetItem* i = item(linha, c))
        i->setText(t);
}

int GradeFiscal::linhaCom(const QString& campo, const QString& valor) const
{
    const int c = coluna(campo);
    if (c < 0)
        return -1;
    for (int r = 0; r < rowCount(); ++r) {
        if (linhaNova(r))
            continue;
        const QTableWidgetItem* i = item(r, c);
        if (i && i->text().compare(valor, Qt::CaseInsensitive) == 0)
            return r;
    }
    return -1;
}

qint64 GradeFiscal::chave(int linha) const
{
    if (linha < 0 || size_t(linha) >= chaves_.size())
        return -1;
    return chaves_[size_t(linha)];
}

int GradeFiscal::linhasDeDados() const
{
    int n = 0;
    for (qint64 k : chaves_)
        if (k >= 0)
            ++n;
    return n;
}

void GradeFiscal::permiteEdicao(bool editar, bool adicionar)
{
    editar_ = editar;
    const bool tinhaNova = adicionar_ && !chaves_.empty() && chaves_.back() < 0;
    adicionar_ = adicionar;
    setEditTriggers(editar ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed
                           : QAbstractItemView::NoEditTriggers);
    preenchendo_ = true;
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            if (QTableWidgetItem* i = item(r, c))
                defineFlags(i, c);
    preenchendo_ = false;
    if (adicionar_ && !tinhaNova)
        acrescentaLinhaNova();
}

void GradeFiscal::aoMudarItem(QTableWidgetItem* i)
{
    if (preenchendo_ || gravando_ || !i)
        return;
    const int r = i->row();
    if (pendente_ >= 0 && pendente_ != r)
        gravaLinhaPendente();
    pendente_ = r;
    // An editor committed after the grid already moved on: the row has been left.
    if (currentRow() != r)
        gravaLinhaPendente();
}

void GradeFiscal::aoMudarCelula(int linhaAtual, int linhaAnterior)
{
    if (preenchendo_ || gravando_)
        return;
    if (linhaAnterior != linhaAtual && pendente_ >= 0 && pendente_ == linhaAnterior)
        gravaLinhaPendente();
}

int GradeFiscal::celulaRecusada(int linha, const QStringList& textos, QString* motivo) const
{
    // Only what was typed: a cell left as it was read keeps its stored value.
    for (int c = 0; c < columnCount() && size_t(c) < colunas_.size(); ++c) {
        const ColunaGrade& col = colunas_[size_t(c)];
        if (!col.editavel || textos[c] == originais_[size_t(linha)][c])
            continue;
        if (col.numero && !vb::NumeroDigitado(textos[c])) {
            *motivo = campos::TextoNumeroRecusado(col.titulo, linha + 1, textos[c]);
            return c;
        }
        if (col.data && !textos[c].trimmed().isEmpty() && !DataDaCelula(textos[c])) {
            *motivo = TextoCelulaRecusada(col.titulo, linha + 1, textos[c],
                                          QStringLiteral("Informe uma data (dd/mm/aaaa)."));
            return c;
        }
        if (col.regra) {
            const QString m = col.regra(*this, linha, textos[c]);
            if (!m.isEmpty()) {
                *motivo = TextoCelulaRecusada(col.titulo, linha + 1, textos[c], m);
                return c;
            }
        }
    }
    return -1;
}

QVariant GradeFiscal::valor(int linha, const QString& campo) const
{
    const int c = coluna(campo);
    const QString t = texto(linha, campo);
    if (c < 0 || t.trimmed().isEmpty())
        return QVariant();
    const ColunaGrade& col = colunas_[size_t(c)];
    if (col.numero)
        if (const auto v = vb::NumeroDigitado(t))
            return *v;
    if (col.data)
        if (const auto d = DataDaCelula(t))
            return *d;
    return t;
}

std::optional<QString> DataDaCelula(const QString& digitado)
{
    const QString t = digitado.trimmed();
    // A date-time as the column shows it, or a date with a time typed after it.
    const int espaco = t.indexOf(u' ');
    const QString parteData = espaco < 0 ? t : t.left(espaco);
    const auto d = vb::DataDigitada(parteData, clk::Date());
    if (!d)
        return std::nullopt;
    const QString iso = d->toString(QStringLiteral("yyyy-MM-dd"));
    if (espaco < 0)
        return iso;
    const auto h = vb::HoraDigitada(t.mid(espaco + 1));
    if (!h)
        return std::nullopt;
    return iso + u' ' + h->toString(QStringLiteral("HH:mm:ss"));
}

QString TextoCelulaRecusada(const QString& coluna, int linha, const QString& digitado, const QString& motivo)
{
    return QStringLiteral("Valor inválido na coluna \"%1\", linha %2: %3\r\n%4")
        .arg(coluna)
        .arg(linha)
        .arg(digitado.trimmed(), motivo);
}

RegraCelula RegraObrigatoria()
{
    return [](const GradeFiscal&, int, const QString& t) {
        return t.trimmed().isEmpty() ? QStringLiteral("A coluna não pode ficar vazia.") : QString();
    };
}

RegraCelula RegraDigitos(std::vector<int> tamanhos, bool vazia)
{
    return [tamanhos = std::move(tamanhos), vazia](const GradeFiscal&, int, const QString& texto) {
        const QString t = texto.trimmed();
        if (t.isEmpty())
            return vazia ? QString() : QStringLiteral("A coluna não pode ficar vazia.");
        QStringList contagens;
        for (int n : tamanhos) {
            if (rotinas::SoDigitos(t, n))
                return QString();
            contagens << QString::number(n);
        }
        return QStringLiteral("Informe só dígitos, %1 deles.").arg(contagens.join(QStringLiteral(" ou ")));
    };
}

RegraCelula RegraUmDe(QStringList codigos, bool vazia)
{
    return [codigos = std::move(codigos), vazia](const GradeFiscal&, int, const QString& texto) {
        const QString t = texto.trimmed();
        if (t.isEmpty())
            return vazia ? QString() : QStringLiteral("A coluna não pode ficar vazia.");
        if (codigos.contains(t))
            return QString();
        return QStringLiteral("Códigos aceitos: %1.").arg(codigos.join(QStringLiteral(", ")));
    };
}

RegraCelula RegraTamanho(int maximo)
{
    return [maximo](const GradeFiscal&, int, const QString& t) {
        return t.size() > maximo ? QStringLiteral("No máximo %1 caracteres.").arg(maximo) : QString();
    };
}

RegraCelula RegraTodas(std::vector<RegraCelula> regras)
{
    return [regras = std::move(regras)](const GradeFiscal& g, int linha, const QString& t) {
        for (const RegraCelula& r : regras)
            if (const QString m = r(g, linha, t); !m.isEmpty())
                return m;
        return QString();
    };
}

bool GradeFiscal::gravaLinhaPendente()
{
    const int r = pendente_;
    pendente_ = -1;
    if (r < 0 || r >= rowCount() || !gravaLinha)
        return true;
    QStringList textos;
    for (int c = 0; c < columnCount(); ++c)
        textos << (item(r, c) ? item(r, c)->text() : QString());
    if (textos == originais_[size_t(r)])
        return true;
    const bool nova = linhaNova(r);
    gravando_ = true;
    bool ok = false;
    QString motivo;
    const int recusada = celulaRecusada(r, textos, &motivo);
    if (recusada >= 0) {
        dlg::MsgBox(motivo, dlg::vbExclamation, dlg::kAtencao);
    } else {
        qint64 novaChave = -1;
        ok = gravaLinha(r, &novaChave);
        if (ok) {
            originais_[size_t(r)] = textos;
            if (nova) {
                chaves_[size_t(r)] = novaChave;
                if (adicionar_)
                    acrescentaLinhaNova();
            }
        }
    }
    if (!ok) {
        for (int c = 0; c < columnCount(); ++c)
            if (QTableWidgetItem* i = item(r, c))
                i->setText(originais_[size_t(r)][c]);
        // The clerk is taken to the cell to type it again.
        if (recusada >= 0)
            setCurrentCell(r, recusada);
    }
    gravando_ = false;
    return ok;
}

void GradeFiscal::DescartaPendente()
{
    campos::FechaEdicao(this);
    pendente_ = -1;
}

bool GradeFiscal::GravaPendente()
{
    campos::FechaEdicao(this);
    return gravaLinhaPendente();
}

}  // namespace fiscal

namespace fiscal {

Criterio CriterioLike(const QString& campo, const QString& padrao)
{
    static const QString curingas = QStringLiteral("*?#[");
    bool temCuringa = false;
    for (QChar c : padrao)
        if (curingas.contains(c))
            temCuringa = true;
    if (temCuringa)
        return {QStringLiteral("jetlike(%1, ?)").arg(campo), {padrao}};
    return {QStringLiteral("%1 = ? and jetlike(%1, ?)").arg(campo), {padrao, padrao}};
}

void MostraErro(const QString& texto)
{
    dlg::MsgBox(texto, dlg::vbOKOnly + dlg::vbCritical, QStringLiteral("ATENÇÃO"));
}

void MostraErro(const std::exception& e)
{
    MostraErro(QString::fromUtf8(e.what()));
}

void CancelaEMostraErro(db::Recordset& rs, const std::exception& e)
{
    try {
        rs.CancelUpdate();
    } catch (const std::exception&) {
        // Nothing pending to drop: the error shown is the one that matters.
    }
    MostraErro(e);
}

}  // namespace fiscal

namespace fiscal {

void PoeCampo(QGridLayout* grade, int linha, int coluna, const QString& rotulo, QWidget* campo,
              int largura)
{
    auto* l = new QLabel(rotulo, campo->parentWidget());
    l->setBuddy(campo);
    grade->addWidget(l, 2 * linha, coluna, 1, largura);
    grade->addWidget(campo, 2 * linha + 1, coluna, 1, largura);
}

QComboBox* ListaOpcoes(QWidget* pai, const QStringList& opcoes)
{
    auto* c = new QComboBox(pai);
    c->setEditable(false);
    c->addItems(opcoes);
    c->setCurrentIndex(-1);
    return c;
}

}  // namespace fiscal

namespace fiscal {

void LimitaTexto(QPlainTextEdit* caixa, int maximo)
{
    QObject::connect(caixa, &QPlainTextEdit::textChanged, caixa, [caixa, maximo] {
        const int tamanho = caixa->document()->characterCount() - 1;
        if (tamanho <= maximo)
            return;
        const int excesso = tamanho - maximo;
        QTextCursor c = caixa->textCursor();
        const int pos = c.position();
        if (pos >= excesso) {
            // What was just typed or pasted before the cursor goes.
            c.setPosition(pos - excesso);
            c.setPosition(pos, QTextCursor::KeepAnchor);
        } else {
            c.setPosition(maximo);
            c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        }
        c.removeSelectedText();
    });
}

bool EnterNaCaixa(QPlainTextEdit* caixa, QKeyEvent* e)
{
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    if (!enter || mods != Qt::NoModifier || QApplication::focusWidget() != caixa)
        return false;
    caixa->insertPlainText(QStringLiteral("\n"));
    SendKeysToFocus(QStringLiteral("{TAB}"));
    e->accept();
    return true;
}

bool TerminaEmFimDeLinha(const QString& caminho)
{
    return text::EndsWithLineEnd(caminho);
}

std::optional<QStringList> LeTabelaInteira(const QString& caminho, QString* erro, const QString& mantida)
{
    QString falha;
    const auto linhas = text::ReadAllLines(caminho, text::LineEnds::CrOrLf, &falha);
    if (!linhas)
        falha += QStringLiteral(". ") + mantida;
    else if (std::all_of(linhas->cbegin(), linhas->cend(), [](const QString& l) { return l.trimmed().isEmpty(); }))
        falha = QStringLiteral("O arquivo %1 está vazio. ").arg(caminho) + mantida;
    else if (!TerminaEmFimDeLinha(caminho))
        falha = QStringLiteral("O arquivo %1 termina no meio de uma linha (a linha %2 está cortada): parece "
                               "incompleto. ")
                    .arg(caminho)
                    .arg(linhas->size()) +
                mantida;
    else
        return linhas;
    if (erro)
        *erro = falha;
    return std::nullopt;
}

}  // namespace fiscal
