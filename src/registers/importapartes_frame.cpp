#include "registers/importapartes_frame.h"

#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "registers/frmcadcliente.h"
#include "registers/frmcadparte.h"
#include "registers/importapartes.h"
#include "shell/rotinas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

namespace {

using dlg::kATENCAO;

constexpr int kPergunta = dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2;
const QString kRegistros = QStringLiteral("registro(s)");

bool Sim(const QString& pergunta, const QString& titulo = kATENCAO)
{
    return dlg::MsgBox(pergunta, kPergunta, titulo) == dlg::vbYes;
}

// The number in the first two characters of a list row ("03-Ostrev 1.0" -> "03").
QString Numero(const QComboBox* lista)
{
    return lista->currentText().left(2);
}

}  // namespace

FrameImportacao::FrameImportacao(frmcadparte* janela) : QGroupBox(janela), janela_(janela)
{
    setObjectName("Frame1");
    setAutoFillBackground(true);

    Label19 = new QLabel(QStringLiteral("Informe  o caminho do outro banco de dados"), this);
    Label19->setObjectName("Label19");
    Dir1 = new QLineEdit(this);
    Dir1->setObjectName("Dir1");
    Dir1->setReadOnly(true);
    cmdPasta = new QPushButton(QStringLiteral("..."), this);
    cmdPasta->setObjectName("cmdPasta");
    File1 = new QListWidget(this);
    File1->setObjectName("File1");
    Label17 = new QLabel(QStringLiteral("Selecione o Layout"), this);
    Label17->setObjectName("Label17");
    txtl = new QComboBox(this);
    txtl->setObjectName("txtl");
    txtl->addItems({QStringLiteral("01-Velmora Matriz"), QStringLiteral("02-Velmora Filial"),
                    QStringLiteral("03-Ostrev 1.0")});
    if (janela_->tipo() == QStringLiteral("C"))
        txtl->addItem(QStringLiteral("04-Parvolen TXT"));
    else if (janela_->tipo() == QStringLiteral("F"))
        txtl->addItem(QStringLiteral("04-Quorvelta 1.2"));
    txtl->setCurrentIndex(-1);
    Label18 = new QLabel(QStringLiteral("Tipo da importação"), this);
    Label18->setObjectName("Label18");
    txtp = new QComboBox(this);
    txtp->setObjectName("txtp");
    txtp->addItems({QStringLiteral("01-Substituir todo o cadastro"), QStringLiteral("02-Atualizar o cadastro"),
                    QStringLiteral("03-Especifico")});
    txtp->setCurrentIndex(-1);
    Command5 = new QPushButton(QStringLiteral("Iniciar"), this);
    Command5->setObjectName("Command5");
    Command4 = new QPushButton(QStringLiteral("X-Fechar"), this);
    Command4->setObjectName("Command4");
    lblprogresso = new QLabel(this);
    lblprogresso->setObjectName("lblprogresso");

    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::TypeWriter);
    for (QWidget* w : std::initializer_list<QWidget*>{Dir1, File1, txtl, txtp})
        w->setFont(courier);

    auto* g = new QGridLayout(this);
    g->addWidget(Label19, 0, 0, 1, 2);
    g->addWidget(Dir1, 1, 0);
    g->addWidget(cmdPasta, 1, 1);
    g->addWidget(File1, 2, 0, 6, 2);
    g->addWidget(Label17, 0, 2);
    g->addWidget(txtl, 1, 2);
    g->addWidget(Label18, 2, 2);
    g->addWidget(txtp, 3, 2);
    g->addWidget(Command5, 4, 2);
    g->addWidget(Command4, 5, 2);
    g->addWidget(lblprogresso, 6, 2);
    g->setColumnStretch(0, 1);
    resize(720, 300);
    hide();

    connect(cmdPasta, &QPushButton::clicked, this, [this] { cmdPasta_Click(); });
    connect(Dir1, &QLineEdit::textChanged, this, [this] { File1Refresh(); });
    connect(txtl, &QComboBox::activated, this, [this] { txtl_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
}

void FrameImportacao::Abre()
{
    Dir1->setText(Var.PastaPrograma);
    File1Refresh();
    move(16, 32);
    show();
    raise();
    txtl->setFocus();
}

void FrameImportacao::cmdPasta_Click()
{
    const QString pasta = dlg::BrowseForFolder(QStringLiteral("Informe o caminho do outro banco de dados"), Dir1->text());
    if (!pasta.isEmpty())
        Dir1->setText(pasta);
}

void FrameImportacao::File1Refresh()
{
    File1->clear();
    if (!Dir1->text().isEmpty())
        File1->addItems(fs::ListFiles(Dir1->text(), padrao_));
}

void FrameImportacao::txtl_Click()
{
    // Only the client window's list follows the layout: its row 04 is a text file.
    if (janela_->tipo() != QStringLiteral("C"))
        return;
    const QString padrao = Numero(txtl) == QStringLiteral("04") ? QStringLiteral("*.txt") : QStringLiteral("*.mdb");
    if (padrao != padrao_) {
        padrao_ = padrao;
        File1Refresh();
    }
}

QString FrameImportacao::CaminhoEscolhido() const
{
    const QListWidgetItem* item = File1->currentItem();
    return fs::Join(Dir1->text(), item && item->isSelected() ? item->text() : QString());
}

void FrameImportacao::Command4_Click()
{
    Fecha();
}

void FrameImportacao::Fecha()
{
    janela_->txtCdCli->setFocus();
    hide();
}

void FrameImportacao::Command5_Click()
{
    if (!vb::IsNumeric(Numero(txtl)) || !vb::IsNumeric(Numero(txtp))) {
        dlg::MsgBox(QStringLiteral("Dados incompletos!"), dlg::vbExclamation, kATENCAO);
        return;
    }
    if (!fs::FileExists(CaminhoEscolhido())) {
        dlg::MsgBox(QStringLiteral("Arquivo não encontrado!"), dlg::vbCritical, kATENCAO);
        return;
    }
    const QString layout = Numero(txtl);
    const QString tipo = janela_->tipo();
    // The frame stays put while an import runs.
    setEnabled(false);
    if (layout == QStringLiteral("03"))
        ImportaCadastroMdb();
    else if (layout == QStringLiteral("04") && tipo == QStringLiteral("C"))
        ImportaCadastroTxt();
    else if (layout == QStringLiteral("04") && tipo == QStringLiteral("F"))
        ImportaFornecedorAntigo();
    else
        dlg::MsgBox(QStringLiteral("Em desenvolvimento!"), dlg::vbInformation, kATENCAO);
    setEnabled(true);
    lblprogresso->clear();
}

void FrameImportacao::Relista()
{
    try {
        janela_->AtualizaLista();
    } catch (const db::DbError& e) {
        janela_->MostraErro(e);
    }
}

void FrameImportacao::Progresso(int feitas, int total)
{
    if (feitas % 50 != 0 && feitas != total)
        return;
    lblprogresso->setText(QStringLiteral("Importando %1 de %2...").arg(feitas).arg(total));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void FrameImportacao::MostraErroOrigem(const QString& tabela, const db::DbError& e) const
{
    QString texto = QStringLiteral("Erro! ");
    if (e.kind() == db::ErrorKind::NoSuchTable || e.kind() == db::ErrorKind::NoSuchColumn)
        texto += QStringLiteral("O banco escolhido não tem a tabela %1 no formato esperado.\r").arg(tabela);
    texto += e.message() + QStringLiteral("\rNada foi importado.");
    dlg::MsgBox(texto, dlg::vbCritical, kATENCAO);
}

namespace {

// A replacement from a source without a single party would only empty the register.
bool OrigemVaziaRecusada(const std::vector<importapartes::Linha>& linhas, const QString& origem,
                         const QString& titulo)
{
    if (!linhas.empty())
        return false;
    dlg::MsgBox(QStringLiteral("Erro! ") + origem + QStringLiteral("\rNada foi importado: o cadastro ficou como estava."),
                dlg::vbCritical, titulo);
    return true;
}

// A source row whose municipality the one rule refuses stops the import before anything is asked
// or written, naming the database, the table, the row and the code.
bool MunicipioRecusado(const std::vector<importapartes::Linha>& linhas, const QString& tabela, const QString& caminho)
{
    const auto f = importapartes::MunicipioRecusado(linhas);
    if (!f)
        return false;
    dlg::MsgBox(QStringLiteral("Erro no registro %1 da tabela %2 do banco %3: %4\rNada foi importado.")
                    .arg(f->numero)
                    .arg(tabela, caminho, f->motivo),
                dlg::vbCritical, kATENCAO);
    return true;
}

void MostraErroGravacao(const db::DbError& e)
{
    dlg::MsgBox(QStringLiteral("Erro! A importação falhou e foi desfeita: o cadastro ficou como estava.\r") + e.message(),
                dlg::vbCritical, kATENCAO);
}

// The end of a replacement's message: the parties outside the list that the source updated.
QString AtualizadosForaDaLista(const importapartes::Resultado& r, const QString& nome)
{
    return r.foraDaLista > 0 ? QStringLiteral("\r%1 %2 fora da lista filtrada foram atualizados pelo mesmo CPF/CNPJ.")
                                   .arg(r.foraDaLista)
                                   .arg(nome)
                             : QString();
}

}  // namespace

partes::Consulta FrameImportacao::ListaDaJanela() const
{
    return janela_->consulta_.sql.isEmpty() ? partes::ConsultaLista(janela_->tipo()) : janela_->consulta_;
}

std::optional<FrameImportacao::Resumo> FrameImportacao::ResumoSubstituicao(const partes::Consulta& lista,
                                                                          const QString& inteiro,
                                                                          const QString& nome) const
{
    importapartes::Substituicao s;
    int todos = 0;
    try {
        auto banco = db::OpenDatabase(settings::CaminhoDados());
        s = importapartes::ContaSubstituicao(*banco, janela_->tipo(), lista);
        todos = importapartes::ContaSubstituicao(*banco, janela_->tipo(), {}).listados;
    } catch (const db::DbError& e) {
        MostraErroGravacao(e);
        return std::nullopt;
    }
    Resumo r;
    r.filtrada = s.listados != todos;
    r.texto = r.filtrada ? QStringLiteral("Somente os %1 %2 da lista filtrada serão substituidos pelo que será "
                                          "importado; os outros %3 ficam.")
                               .arg(s.listados)
                               .arg(nome)
                               .arg(todos - s.listados)
                         : inteiro;
    if (!r.texto.isEmpty())
        r.texto += u'\r';
    r.texto += QStringLiteral("%1 %2 serão excluídos").arg(s.listados - s.comNotas).arg(nome);
    if (s.comNotas > 0)
        r.texto += QStringLiteral(" (%1 com notas fiscais ou compras serão mantidos)").arg(s.comNotas);
    return r;
}

std::optional<partes::Consulta> FrameImportacao::ConfirmaSubstituicaoDaLista()
{
    const partes::Consulta lista = ListaDaJanela();
    const auto resumo = ResumoSubstituicao(lista, QString(), kRegistros);
    if (!resumo)
        return std::nullopt;
    const QString pergunta = resumo->texto + (resumo->filtrada
                                                  ? QStringLiteral(".\rConfirma a substituição da lista filtrada?")
                                                  : QStringLiteral(".\rConfirma a substituição de todo o atual cadastro?"));
    if (!Sim(pergunta))
        return std::nullopt;
    return lista;
}

void FrameImportacao::ImportaCadastroMdb()
{
    const QString caminho = CaminhoEscolhido();
    if (!Sim(QStringLiteral("Confirma a abertura do banco ") + caminho))
        return;
    const QString tipo = janela_->tipo();
    const QString modo = Numero(txtp);
    std::optional<QString> chave;
    if (modo == QStringLiteral("03")) {
        const auto digitado = dlg::InputBoxEx(QStringLiteral("Informe o CNPJ/CPF do cliente que deseja importar:"),
                                              QStringLiteral("Importação de cadastro"));
        if (!digitado || digitado->trimmed().isEmpty())
            return;
        const rotinas::ResultadoCpfCnpj doc = rotinas::ValidarCpfCnpj(digitado->trimmed());
        if (!doc.valido) {
            dlg::MsgBox(QStringLiteral("CNPJ/CPF inválido!"), dlg::vbExclamation, kATENCAO);
            return;
        }
        chave = doc.formatado;
    }
    // The whole source is read, and so checked, before anything is asked or written.
    std::vector<importapartes::Linha> linhas;
    try {
        linhas = importapartes::LeClientesOrigem(caminho, tipo, chave);
    } catch (const db::DbError& e) {
        MostraErroOrigem(QStringLiteral("clientes"), e);
        return;
    }
    if (MunicipioRecusado(linhas, QStringLiteral("clientes"), caminho))
        return;

    importapartes::Modo m;
    // A replacement works on the window's list as it is now: a keyword filter leaves the others.
    partes::Consulta lista;
    if (modo == QStringLiteral("01")) {
        m = importapartes::Modo::Substituir;
        if (OrigemVaziaRecusada(linhas, QStringLiteral("O banco escolhido não tem nenhum registro deste cadastro na tabela clientes."),
                                kATENCAO))
            return;
        const auto confirmada = ConfirmaSubstituicaoDaLista();
        if (!confirmada)
            return;
        lista = *confirmada;
    } else if (modo == QStringLiteral("02")) {
        m = importapartes::Modo::Atualizar;
        if (!Sim(QStringLiteral("Confirma a atualização de todo o atual cadastro?")))
            return;
    } else if (modo == QStringLiteral("03")) {
        m = importapartes::Modo::Especifico;
        if (!Sim(QStringLiteral("Confirma a importação do CNPJ/CPF") + *chave + QStringLiteral("?")))
            return;
    } else {
        // An import type without an import copies nothing.
        linhas.clear();
        m = importapartes::Modo::Incluir;
    }

    importapartes::Resultado r;
    try {
        r = importapartes::Grava(
            db::OpenDatabase(settings::CaminhoDados()), tipo, m, linhas,
            [] { return Sim(QStringLiteral("CNPJ/CPF já existente! Deseja Substituir?")); },
            [this](int feitas, int total) { Progresso(feitas, total); }, importapartes::ColunasCopiadas(), lista);
    } catch (const db::DbError& e) {
        MostraErroGravacao(e);
        return;
    }
    if (r.parado && r.incluidos + r.atualizados == 0)
        return;
    Relista();
    if (r.parado)
        return;
    dlg::MsgBox(QStringLiteral("Importação concluída!") + AtualizadosForaDaLista(r, kRegistros), dlg::vbInformation,
                kATENCAO);
    Fecha();
}

void FrameImportacao::ImportaFornecedorAntigo()
{
    const QString caminho = CaminhoEscolhido();
    if (!Sim(QStringLiteral("Confirma a abertura do banco ") + caminho))
        return;
    std::vector<importapartes::Linha> linhas;
    try {
        linhas = importapartes::LeFornecedoresAntigos(caminho);
    } catch (const db::DbError& e) {
        MostraErroOrigem(QStringLiteral("fornecedor"), e);
        return;
    }
    if (MunicipioRecusado(linhas, QStringLiteral("fornecedor"), caminho))
        return;
    const bool substitui = Numero(txtp) == QStringLiteral("01");
    if (substitui && OrigemVaziaRecusada(linhas, QStringLiteral("O banco escolhido não tem nenhum fornecedor na tabela fornecedor."),
                                         kATENCAO))
        return;
    partes::Consulta lista;
    if (substitui) {
        const auto confirmada = ConfirmaSubstituicaoDaLista();
        if (!confirmada)
            return;
        lista = *confirmada;
    }
    importapartes::Resultado r;
    try {
        r = importapartes::Grava(db::OpenDatabase(settings::CaminhoDados()), janela_->tipo(),
                                 substitui ? importapartes::Modo::Substituir : importapartes::Modo::Incluir, linhas, {},
                                 [this](int feitas, int total) { Progresso(feitas, total); },
                                 importapartes::ColunasCopiadas(), lista);
    } catch (const db::DbError& e) {
        MostraErroGravacao(e);
        return;
    }
    Relista();
    dlg::MsgBox(QStringLiteral("Concluído!") + AtualizadosForaDaLista(r, kRegistros), dlg::vbInformation,
                QStringLiteral("Atenção"));
}

void FrameImportacao::ImportaCadastroTxt()
{
    auto* cli = dynamic_cast<frmcadcliente*>(janela_);
    if (!cli)
        return;
    const QString caminho = CaminhoEscolhido();
    const QString atencao = QStringLiteral("Atenção");
    if (!Sim(QStringLiteral("Confirma a importação do arquivo:") + caminho, atencao))
        return;
    // The import replaces the customers of the window's list: with a keyword filter on, only
    // the filtered ones. The question says how many leave the register.
    const partes::Consulta lista = ListaDaJanela();
    const auto resumo = ResumoSubstituicao(
        lista, QStringLiteral("Todo o cadastro será substituido pelo o que será importa!"), QStringLiteral("cliente(s)"));
    if (!resumo || !Sim(resumo->texto + QStringLiteral(". Continua?"), atencao))
        return;
    // The whole file is read and checked before anything is written, and no question or
    // message waits while the register is being written.
    QString falhaLeitura;
    const auto linhas = text::ReadAllLines(caminho, text::LineEnds::CrOrLf, &falhaLeitura);
    if (!linhas) {
        dlg::MsgBox(QStringLiteral("Erro! ") + falhaLeitura + QStringLiteral("\rNada foi importado."), dlg::vbCritical,
                    atencao);
        return;
    }
    const importapartes::ClientesTexto clientes = importapartes::LeClientesTexto(*linhas);
    if (clientes.falha) {
        dlg::MsgBox(QStringLiteral("Erro na linha %1 do arquivo: %2\rNada foi importado.")
                        .arg(clientes.falha->numero)
                        .arg(clientes.falha->motivo),
                    dlg::vbCritical, atencao);
        return;
    }
    if (OrigemVaziaRecusada(clientes.linhas,
                            QStringLiteral("O arquivo ") + caminho +
                                QStringLiteral(" não tem nenhuma linha de cliente (linha iniciada por \"E\")."),
                            atencao))
        return;
    importapartes::Resultado r;
    try {
        r = importapartes::Grava(db::OpenDatabase(settings::CaminhoDados()), janela_->tipo(),
                                 importapartes::Modo::Substituir, clientes.linhas, {},
                                 [this](int feitas, int total) { Progresso(feitas, total); },
                                 importapartes::ColunasCopiadas(), lista);
    } catch (const db::DbError& e) {
        MostraErroGravacao(e);
        return;
    }
    cli->LimpaCampos();
    QString fim = QStringLiteral("Concluído!");
    if (r.mantidos > 0)
        fim += QStringLiteral("\r%1 cliente(s) com notas fiscais ou compras foram mantidos.").arg(r.mantidos);
    fim += AtualizadosForaDaLista(r, QStringLiteral("cliente(s)"));
    dlg::MsgBox(fim, dlg::vbInformation, atencao);
    Fecha();
}
