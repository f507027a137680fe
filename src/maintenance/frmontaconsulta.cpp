#include "maintenance/frmontaconsulta.h"

#include "platform/db_erros.h"
#include "maintenance/consulta_sql.h"
#include "platform/dialogs.h"
#include "registers/fiscal_comum.h"
#include "shell/rotinas_sistema.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

void AvisaErroConsulta(int numero, const QString& texto)
{
    dlg::MsgBox(QString::number(numero) + u' ' + texto, dlg::vbInformation, QStringLiteral("ATENÇÃO"));
}

}  // namespace

frmontaconsulta::frmontaconsulta(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmontaconsulta"));
    setWindowTitle(QStringLiteral("Montador de consulta"));
    setEscCloses();
    Label1 = new QLabel(QStringLiteral("Informe o banco de dados"), this);
    Text1 = campos::Caixa(this, "Text1");
    Label2 = new QLabel(QStringLiteral("Digite o SQL"), this);
    Text2 = campos::Caixa(this, "Text2");
    Command1 = campos::Botao(this, "Command1", QStringLiteral("Executar"));
    cmdParar = campos::Botao(this, "cmdParar", QStringLiteral("Parar"));
    cmdParar->setEnabled(false);
    DBGrid1 = new fiscal::GradeFiscal(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->gravaLinha = [this](int linha, qint64* novaChave) { return gravaLinha(linha, novaChave); };
    auto* v = new QVBoxLayout(this);
    v->addWidget(Label1);
    v->addWidget(Text1);
    v->addWidget(Label2);
    v->addWidget(Text2);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(Command1);
    botoes->addWidget(cmdParar);
    v->addLayout(botoes);
    v->addWidget(DBGrid1, 1);
    resize(760, 520);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(cmdParar, &QPushButton::clicked, this, [this] { parar_ = true; });
}

void frmontaconsulta::Command1_Click()
{
    if (executando_)
        return;
    // A row that could not be written stays to be typed again: the next query would drop it.
    if (!DBGrid1->GravaPendente())
        return;
    const QString sql = Text2->text();
    const QString caminho = consultasql::CaminhoNaPastaDados(Var.PastaDados, Text1->text());
    if (caminho.isEmpty()) {
        AvisaErroConsulta(3044, QStringLiteral("O banco de dados deve estar na pasta de dados (") + Var.PastaDados +
                                    QStringLiteral(")."));
        return;
    }
    // The clerk's events run while the query does: only "Parar" (or closing) acts on it.
    executando_ = true;
    parar_ = false;
    Command1->setEnabled(false);
    DBGrid1->setEnabled(false);
    cmdParar->setEnabled(true);
    const auto fim = qScopeGuard([this] {
        executando_ = false;
        cmdParar->setEnabled(false);
        DBGrid1->setEnabled(true);
        Command1->setEnabled(true);
    });
    try {
        executa(caminho, sql);
    } catch (const db::DbError& e) {
        AvisaErroConsulta(db::NumeroErro(e), e.message());
    } catch (const std::bad_alloc&) {
        descartaResultado();
        AvisaErroConsulta(7, QStringLiteral("Memória insuficiente para o resultado da consulta. "
                                            "Restrinja a consulta e tente novamente."));
    }
}

void frmontaconsulta::executa(const QString& caminho, const QString& sql)
{
    // The typed text is prepared and read on a guarded read-only connection of its own: a
    // refused statement takes no effect, not even while prepared, and nothing it could set
    // reaches the connection the other windows write through.
    db::DatabasePtr d = db::OpenQueryConnection(caminho);
    if (!db::IsQuery(*d, sql)) {
        AvisaErroConsulta(3219, QStringLiteral("Operação inválida: aqui só se executam consultas (SELECT). "
                                               "Corrija, inclua ou exclua registros pela grade."));
        return;
    }
    bool cortada = false;
    auto motivo = db::LimiteConsulta::Motivo::Nenhum;
    {
        db::LimiteConsulta limite(*d, tempoLimiteMs, limiteLinhas, [this] {
            QCoreApplication::processEvents();
            return parar_;
        });
        bool trocado = false;
        try {
            db::Recordset rs = d->OpenRecordset(sql);
            // Grid edits are written through the shared connection, and only into one plain table.
            try {
                rs.WriteThrough(db::OpenDatabase(caminho));
            } catch (const db::DbError&) {
            }
            Data1_.reset();
            banco_ = d;
            caminho_ = caminho;
            Data1_.emplace(std::move(rs));
            trocado = true;
            cortada = preenche() || limite.cortada();
        } catch (const db::DbError&) {
            // A result read halfway is not shown; one the run did not reach stays as it was.
            if (trocado)
                descartaResultado();
            motivo = limite.interrompida();
            if (motivo == db::LimiteConsulta::Motivo::Nenhum)
                throw;
        }
    }
    // Told once the file is let go.
    if (motivo == db::LimiteConsulta::Motivo::Parada)
        AvisaErroConsulta(3059, QStringLiteral("Consulta interrompida pelo usuário."));
    else if (motivo == db::LimiteConsulta::Motivo::Tempo)
        AvisaErroConsulta(3234, QStringLiteral("A consulta passou de %1 segundos e foi interrompida, para não "
                                               "deixar as outras estações esperando pelo banco de dados. "
                                               "Restrinja a consulta e tente novamente.")
                                    .arg(tempoLimiteMs / 1000.0, 0, 'g', 3));
    else if (cortada)
        dlg::MsgBox(QStringLiteral("O resultado foi cortado: são mostradas só as primeiras %1 linhas.").arg(limiteLinhas),
                    dlg::vbInformation, QStringLiteral("ATENÇÃO"));
}

void frmontaconsulta::descartaResultado()
{
    Data1_.reset();
    banco_.reset();
    DBGrid1->setRowCount(0);
}

void frmontaconsulta::Form_Unload(bool& cancel)
{
    if (executando_) {
        parar_ = true;
        cancel = true;
        return;
    }
    // A cell typed and not yet left is written before the window closes.
    if (!DBGrid1->GravaPendente()) {
        cancel = true;
        return;
    }
    if (precoMudou_)
        rotinas::AtualizaTabelaPrecoTerminal();
}

void frmontaconsulta::notaEscrita()
{
    // The product register of the data folder's own database is what the terminal lists.
    if (Data1_ && Data1_->SourceTable().compare(QLatin1String("produtos"), Qt::CaseInsensitive) == 0 &&
        QFileInfo(caminho_) ==
            QFileInfo(settings::CaminhoDados()))
        precoMudou_ = true;
}

bool frmontaconsulta::preenche()
{
    std::vector<fiscal::ColunaGrade> colunas;
    // A date column takes a date, kept in the stored ISO form: a date kept as typed would drop
    // its row out of every period's listing.
    for (int i = 0; i < Data1_->FieldCount(); ++i)
        colunas.push_back({Data1_->FieldName(i), Data1_->FieldName(i), true, {}, false,
                           consultasql::ColunaDeData(Data1_->FieldOrigin(i), Data1_->FieldDeclaredType(i))});
    DBGrid1->defineColunas(colunas);
    const bool editavel = Data1_->Updatable();
    DBGrid1->permiteEdicao(editavel, editavel);
    return DBGrid1->Preenche(*Data1_, limiteLinhas);
}

bool frmontaconsulta::posiciona(int linha)
{
    if (Data1_->Bof() && Data1_->Eof())
        return false;
    Data1_->MoveFirst();
    for (int i = 0; i < linha && !Data1_->Eof(); ++i)
        Data1_->MoveNext();
    return !Data1_->Eof();
}

bool frmontaconsulta::gravaLinha(int linha, qint64* novaChave)
{
    if (!Data1_)
        return false;
    try {
        const bool nova = DBGrid1->linhaNova(linha);
        if (nova) {
            Data1_->AddNew();
        } else {
            if (!posiciona(int(DBGrid1->chave(linha))))
                return false;
            Data1_->Edit();
        }
        // Only the cells the clerk changed are written: the others keep their stored values
        // and types.
        for (const auto& c : DBGrid1->colunas()) {
            const QString t = DBGrid1->texto(linha, c.campo);
            if (!nova && t == fiscal::TextoCampo((*Data1_)[c.campo].value()))
                continue;
            if (nova && t.isEmpty())
                continue;
            (*Data1_)[c.campo] = c.data ? DBGrid1->valor(linha, c.campo) : t.isEmpty() ? QVariant() : QVariant(t);
        }
        Data1_->Update();
        notaEscrita();
        if (nova && novaChave)
            *novaChave = Data1_->RecordCount() - 1;
        return true;
    } catch (const db::DbError& e) {
        Data1_->CancelUpdate();
        AvisaErroConsulta(db::NumeroErro(e), e.message());
        return false;
    }
}

void frmontaconsulta::ExcluiLinha()
{
    const int linha = DBGrid1->currentRow();
    if (executando_ || !Data1_ || !Data1_->Updatable() || linha < 0 || DBGrid1->linhaNova(linha))
        return;
    if (dlg::MsgBox(QStringLiteral("Confirma a exclusão do registro?"),
                    dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, QStringLiteral("Atenção")) != dlg::vbYes)
        return;
    try {
        if (!DBGrid1->GravaPendente())
            return;
        if (!posiciona(int(DBGrid1->chave(linha))))
            return;
        Data1_->Delete();
        notaEscrita();
        Data1_->Requery();
    } catch (const db::DbError& e) {
        AvisaErroConsulta(db::NumeroErro(e), e.message());
        return;
    }
    preenche();
}

void frmontaconsulta::Form_KeyDown(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Delete && DBGrid1->hasFocus()) {
        e->accept();
        ExcluiLinha();
    }
}
