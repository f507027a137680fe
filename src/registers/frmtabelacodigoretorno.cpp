/*
 * Shows the table of return codes, tabcodret, and updates it in two ways: from a text file or by
 * hand in the grid. For a file, AtualizaCodigosRetorno checks every line before it opens a
 * transaction, then adds new codes and rewrites the text of known ones. By hand, the grid passes a
 * changed row to gravaLinhaGrade, which writes it through Data1. Both buttons first save a pending
 * row and then reread the table, because refilling the grid replaces what it shows.
 */
#include "registers/frmtabelacodigoretorno.h"

#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "registers/fiscal_comum.h"
#include "shell/rotinas.h"
#include "shell/settings.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace fiscal {

ResultadoCodRet AtualizaCodigosRetorno(const db::DatabasePtr& banco, const QString& arquivo)
{
    ResultadoCodRet r;
    // The table is changed only from a whole file of return codes: an empty one, one cut in a
    // line, or a list of another kind (the service list, the IBPT table) leaves it as it was.
    const auto linhas = LeTabelaInteira(arquivo, &r.erro);
    if (!linhas)
        return r;
    // The first pass only checks, so a bad line at the end of the file is found before any row is
    // written. "100 Texto" passes, and so does "100" alone, which gives an empty text; "1001
    // Texto" is refused because its fourth character is a digit.
    for (qsizetype i = 0; i < linhas->size(); ++i) {
        const QString& linha = linhas->at(i);
        if (linha.trimmed().isEmpty())
            continue;
        // Three digits, then a separator that is no digit (a fourth digit would make another
        // number), then the text.
        const bool codigo = linha.size() >= 3 && rotinas::SoDigitos(linha.left(3)) &&
                            (linha.size() == 3 || !linha.at(3).isDigit());
        if (!codigo) {
            QString mostrada = linha.trimmed();
            if (mostrada.size() > 40)
                mostrada = mostrada.left(40) + QStringLiteral("...");
            // The line number counts blank lines too, so it matches the position in the list that
            // was read. The path and the quoted line go into one arg call, which fills both places
            // at once; a "%3" inside the path is therefore not taken for a placeholder.
            r.erro = QStringLiteral("A linha %1 do arquivo %2 não é de um código de retorno (três dígitos, um "
                                    "separador e o texto): \"%3\". A tabela atual foi mantida.")
                         .arg(i + 1)
                         .arg(arquivo, mostrada);
            return r;
        }
    }
    try {
        // All or nothing: a failure midway leaves the table as it was.
        db::Transaction t(banco);
        auto rs = banco->OpenRecordset(QStringLiteral("select * from tabcodret"));
        int n = 0;
        for (const QString& linha : *linhas) {
            if (linha.trimmed().isEmpty())
                continue;
            const QString codigo = linha.left(3);
            // Position 3 is the separator, so the text starts at 4 and is cut to 100 characters:
            // "100 Texto" gives the code "100" and the text "Texto".
            const QString texto = linha.mid(4, 100);
            // A known code has only its text rewritten, and an unknown one is added. Nothing is
            // deleted, so codes that the file does not mention stay in the table.
            rs.FindFirst(QStringLiteral("cdret = ?"), {codigo});
            if (rs.NoMatch()) {
                rs.AddNew();
                rs[QStringLiteral("cdret")] = codigo;
                ++r.incluidos;
            } else {
                rs.Edit();
                ++r.alterados;
            }
            rs[QStringLiteral("dserro")] = texto;
            rs.Update();
            // Every 200 rows the window gets a chance to repaint. User input is left out, so no
            // click can start other work while the transaction is open.
            if (++n % 200 == 0)
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        t.Commit();
        r.ok = true;
    } catch (const std::exception& e) {
        // The counts so far belong to rows that were not committed, so the whole result is reset
        // before the error text is set.
        r = ResultadoCodRet{};
        r.erro = QString::fromUtf8(e.what());
    }
    return r;
}

}  // namespace fiscal

frmtabelacodigoretorno::frmtabelacodigoretorno(QWidget* parent) : Form(parent)
{
    setWindowTitle(QStringLiteral("Tabela Códigos de Retorno da SEFAZ"));
    Command1 = new QPushButton(QStringLiteral("Atualizar"), this);
    Command3 = new QPushButton(QStringLiteral("Atualização Manual"), this);
    Command2 = new QPushButton(QStringLiteral("Fechar"), this);
    DBGrid1 = new fiscal::GradeFiscal(this);
    // As the file's lines give them: a three-digit code and up to 100 characters of text.
    DBGrid1->defineColunas({{"cdret", "Código", true, {}, false, false, fiscal::RegraDigitos({3}, false)},
                            {"dserro", "Mensagem", true, {}, false, false,
                             fiscal::RegraTodas({fiscal::RegraObrigatoria(), fiscal::RegraTamanho(100)})}});
    QFont estreita(QStringLiteral("Arial Narrow"));
    estreita.setStretch(QFont::Condensed);
    DBGrid1->setFont(estreita);

    auto* botoes = new QHBoxLayout;
    botoes->addWidget(Command1);
    botoes->addWidget(Command3);
    botoes->addStretch(1);
    botoes->addWidget(Command2);
    auto* principal = new QVBoxLayout(this);
    principal->addLayout(botoes);
    principal->addWidget(DBGrid1, 1);
    resize(820, 560);

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    // The grid calls this to store a row edited by hand; for a new row the key comes back through
    // novaChave.
    DBGrid1->gravaLinha = [this](int linha, qint64* novaChave) { return gravaLinhaGrade(linha, novaChave); };
}

void frmtabelacodigoretorno::Form_Load()
{
    try {
        db_ = db::OpenDatabase(settings::CaminhoDados());
        // rid: the grid writes a row it changed back by its rowid.
        Data1 = db_->OpenRecordset(QStringLiteral("select *, rowid as rid from tabcodret order by cdret"));
        DBGrid1->Preenche(Data1);
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
        Unload();
    }
}

void frmtabelacodigoretorno::Form_Unload(bool& cancel)
{
    // A row changed by hand is written when the window closes, as when the grid leaves it; one
    // that could not be written keeps the window open.
    if (!DBGrid1->GravaPendente())
        cancel = true;
}

void frmtabelacodigoretorno::releTabela()
{
    Data1.Requery();
    DBGrid1->Preenche(Data1);
}

void frmtabelacodigoretorno::Command1_Click()
{
    if (dlg::MsgBox(QStringLiteral("Confirma a atualização da tabela?"),
                    dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2,
                    QStringLiteral("ATENÇÃO")) != dlg::vbYes)
        return;
    try {
        // A row still being edited is written before the table is reread. If it cannot be written,
        // the import stops here and does not discard it.
        if (!DBGrid1->GravaPendente())
            return;
        releTabela();
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
        return;
    }
    // Cancelling gives no value and ends quietly, while an empty answer goes on and is reported as
    // a file not found.
    const auto resposta = dlg::InputBoxEx(QStringLiteral("Informe o Caminho do arquivo:"),
                                          QStringLiteral("Atualização"));
    if (!resposta)
        return;  // cancelled
    const QString caminho = fs::Resolve(fs::FromWindowsPath(resposta->trimmed()));
    if (caminho.isEmpty() || !fs::FileExists(caminho)) {
        dlg::MsgBox(QStringLiteral("Arquivo não encontrado!"), dlg::vbOKOnly + dlg::vbExclamation,
                    QStringLiteral("ATENÇÃO"));
        return;
    }
    const auto r = fiscal::AtualizaCodigosRetorno(db_, caminho);
    if (!r.ok) {
        fiscal::MostraErro(r.erro);
        return;
    }
    // The import is already committed at this point. A failure to reread affects only the grid, so
    // its error is shown and the success message still follows.
    try {
        releTabela();
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
    }
    dlg::MsgBox(QStringLiteral("Atualização Concluída Com Sucesso!"), dlg::vbOKOnly + dlg::vbInformation,
                QStringLiteral("ATENÇÃO"));
}

void frmtabelacodigoretorno::Command2_Click()
{
    Unload();
}

void frmtabelacodigoretorno::Command3_Click()
{
    if (dlg::MsgBox(QStringLiteral("Confirma a atualização da tabela manualmente?"),
                    dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2,
                    QStringLiteral("ATENÇÃO")) != dlg::vbYes)
        return;
    try {
        if (!DBGrid1->GravaPendente())
            return;
        releTabela();
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
        return;
    }
    // Editing is switched on last, once the grid holds freshly read rows whose keys
    // gravaLinhaGrade can look up.
    DBGrid1->permiteEdicao(true, true);
}

bool frmtabelacodigoretorno::gravaLinhaGrade(int linha, qint64* novaChave)
{
    try {
        if (DBGrid1->linhaNova(linha)) {
            Data1.AddNew();
        } else {
            // The row is found by its rowid and not by cdret, because the code itself may be what
            // the user changed. If the row is no longer there, false is returned and nothing is
            // written.
            Data1.FindFirst(QStringLiteral("rowid = ?"), {DBGrid1->chave(linha)});
            if (Data1.NoMatch())
                return false;
            Data1.Edit();
        }
        Data1[QStringLiteral("cdret")] = DBGrid1->texto(linha, QStringLiteral("cdret"));
        Data1[QStringLiteral("dserro")] = DBGrid1->texto(linha, QStringLiteral("dserro"));
        Data1.Update();
        // The new rowid has to be read on the same connection, straight after Update and before
        // another insert. It gives the grid the key it needs to treat the next change of this row
        // as an edit.
        if (DBGrid1->linhaNova(linha))
            *novaChave = db_->Scalar(QStringLiteral("select last_insert_rowid()")).toLongLong();
        return true;
    } catch (const std::exception& e) {
        // The failure may come after AddNew or Edit has begun, so the helper gets the recordset as
        // well as the error.
        fiscal::CancelaEMostraErro(Data1, e);
        return false;
    }
}
