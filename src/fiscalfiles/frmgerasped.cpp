#include "fiscalfiles/frmgerasped.h"

#include "fiscalfiles/conferencia_arquivo.h"
#include "fiscalfiles/sped_ecf.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/listas.h"
#include "platform/vb.h"
#include "registers/fiscal_comum.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QListWidget* ListaFixa(QWidget* pai, const char* nome)
{
    auto* l = new QListWidget(pai);
    l->setObjectName(nome);
    QFont fixa(QStringLiteral("Courier New"));
    fixa.setStyleHint(QFont::TypeWriter);
    l->setFont(fixa);
    l->setUniformItemSizes(true);
    return l;
}

}  // namespace

frmgerasped::frmgerasped(QWidget* parent) : Form(parent)
{
    setObjectName("frmgerasped");
    setWindowTitle(QStringLiteral("SPED - Contribuições PIS/Cofins"));

    Drive1 = new ListaDrives(this);
    Drive1->setObjectName("Drive1");
    Dir1 = new ListaPastas(this);
    Dir1->setObjectName("Dir1");
    File1 = new ListaArquivos(this);
    File1->setObjectName("File1");
    Command1 = campos::Botao(this, "Command1", QStringLiteral("Abrir Arquivo"));
    Command2 = campos::Botao(this, "Command2", QStringLiteral("Gerar Registros"));
    Command3 = campos::Botao(this, "Command3", QStringLiteral("Fechar"));
    List1 = ListaFixa(this, "List1");
    List2 = ListaFixa(this, "List2");
    lblLinhas = new QLabel(this);
    lblLinhas->setObjectName("lblLinhas");

    auto* menu = new QMenuBar(this);
    cadtot = menu->addAction(QStringLiteral("Totalizadores"));
    cadtot->setObjectName("cadtot");

    Frame1 = new QGroupBox(QStringLiteral("Manutenção Cadastro de Totalizadores do ECF"), this);
    Frame1->setObjectName("Frame1");
    DBGrid1 = new fiscal::GradeFiscal(Frame1);
    DBGrid1->setObjectName("DBGrid1");
    // A totalizer without a rate (exempt, not taxed) keeps its rate empty; one given is a number.
    auto aliquota = [](const fiscal::GradeFiscal&, int, const QString& t) {
        return t.trimmed().isEmpty() || vb::NumeroDigitado(t) ? QString() : QStringLiteral("Informe um valor numérico.");
    };
    DBGrid1->defineColunas({{"aliq", QStringLiteral("Aliquota"), true, {}, false, false, aliquota},
                            {"cdtot", QStringLiteral("Código Totalizador"), true, {}, false, false,
                             fiscal::RegraTodas({fiscal::RegraObrigatoria(), fiscal::RegraTamanho(20)})}});
    DBGrid1->gravaLinha = [this](int linha, qint64* novaChave) { return gravaTotalizador(linha, novaChave); };
    Command4 = campos::Botao(Frame1, "Command4", QStringLiteral("Salvar"));
    Command5 = campos::Botao(Frame1, "Command5", QStringLiteral("Cancelar"));
    Command6 = campos::Botao(Frame1, "Command6", QStringLiteral("Excluir Item Selecionado"));
    auto* fv = new QVBoxLayout(Frame1);
    fv->addWidget(DBGrid1, 1);
    auto* fb = new QHBoxLayout;
    fb->addWidget(Command6);
    fb->addStretch();
    fb->addWidget(Command4);
    fb->addWidget(Command5);
    fv->addLayout(fb);
    Frame1->hide();

    auto* origem = new QVBoxLayout;
    origem->addWidget(new QLabel(QStringLiteral("Arquivo de Origem do ECF"), this));
    origem->addWidget(Drive1);
    origem->addWidget(Dir1, 1);
    origem->addWidget(File1, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(Command1);
    botoes->addWidget(Command2);
    botoes->addStretch();
    botoes->addWidget(Command3);
    origem->addLayout(botoes);
    auto* listas = new QVBoxLayout;
    listas->addWidget(List1, 1);
    listas->addWidget(List2, 1);
    listas->addWidget(lblLinhas);
    auto* h = new QHBoxLayout;
    h->addLayout(origem, 1);
    h->addLayout(listas, 2);
    auto* v = new QVBoxLayout(this);
    v->setMenuBar(menu);
    v->addLayout(h, 1);
    v->addWidget(Frame1, 1);
    resize(1000, 600);
    setEscCloses();

    connect(Drive1, &ListaDrives::Change, this, [this] {
        if (Dir1->setPath(Drive1->Drive())) {
            File1->setPath(Dir1->Path());
            File1->Refresh();
        }
    });
    connect(Dir1, &ListaPastas::Change, this, [this] {
        File1->setPath(Dir1->Path());
        File1->Refresh();
    });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(cadtot, &QAction::triggered, this, [this] { cadtot_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
}

frmgerasped::~frmgerasped() = default;

void frmgerasped::Form_Load()
{
    const QString inicio = Var.PastaDados.isEmpty() ? QDir::currentPath() : Var.PastaDados;
    Drive1->setDrive(inicio);
    Dir1->setPath(inicio);
    File1->setPath(Dir1->Path());
    File1->Refresh();
    try {
        dados_ = db::OpenDatabase(settings::CaminhoDados());
        ecf::CriaEcfTot(*dados_);
        releTotalizadores();
        DBGrid1->permiteEdicao(true, true);
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
        requestUnloadAfterLoad();
    }
}

void frmgerasped::Form_Unload(bool& cancel)
{
    if (ocupado_) {
        cancel = true;
        return;
    }
    // A totalizer typed and not yet left is written before the window closes.
    if (!DBGrid1->GravaPendente())
        cancel = true;
}

void frmgerasped::ocupado(bool sim)
{
    ocupado_ = sim;
    for (QWidget* w : std::initializer_list<QWidget*>{Command1, Command2, Command3, Drive1, Dir1, File1})
        w->setEnabled(!sim);
    cadtot->setEnabled(!sim);
}

void frmgerasped::mostraLinhas(QListWidget* lista, const QStringList& primeiras, qint64 total)
{
    lista->clear();
    lista->addItems(primeiras);
    if (total > primeiras.size())
        lista->addItem(QStringLiteral("... mais %L1 linhas no arquivo").arg(total - primeiras.size()));
}

void frmgerasped::Command1_Click()
{
    if (dlg::MsgBox(QStringLiteral("Confirma?"), dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2,
                    dlg::kAtencao) != dlg::vbYes)
        return;
    List1->clear();
    List2->clear();
    lblLinhas->clear();
    entrada_.clear();
    const int sel = File1->currentRow();
    const QString caminho = sel >= 0 ? fs::Join(File1->Path(), File1->List(sel)) : QString();
    if (caminho.isEmpty() || !fs::FileExists(caminho)) {
        dlg::MsgBox(QStringLiteral("53 Arquivo não encontrado: ") + (caminho.isEmpty() ? File1->Path() : caminho),
                    dlg::vbCritical, dlg::kAtencao);
        return;
    }
    ocupado(true);
    const auto lido = ecf::Le(caminho, kLinhasNaLista, [this](qint64 n) {
        lblLinhas->setText(QStringLiteral("Lendo... %L1 linhas").arg(n));
        QCoreApplication::processEvents();
    });
    ocupado(false);
    if (!lido.aberto) {
        dlg::MsgBox(lido.erro.isEmpty() ? QStringLiteral("75 Erro de acesso ao arquivo: ") + caminho : lido.erro,
                    dlg::vbCritical, dlg::kAtencao);
        return;
    }
    entrada_ = caminho;
    mostraLinhas(List1, lido.primeiras, lido.linhas);
    lblLinhas->setText(QStringLiteral("Arquivo de origem: %L1 linhas").arg(lido.linhas));
    dlg::MsgBox(QStringLiteral("Concluído com Sucesso!"), dlg::vbInformation, dlg::kAtencao);
}

void frmgerasped::Command2_Click()
{
    if (ocupado_)
        return;
    List2->clear();
    if (entrada_.isEmpty()) {
        dlg::MsgBox(QStringLiteral("Abra antes o arquivo de origem do ECF (botão Abrir Arquivo)."),
                    dlg::vbExclamation, dlg::kAtencao);
        return;
    }
    // A totalizer refused (said, naming it) writes no file: the clerk types it again.
    if (!DBGrid1->GravaPendente())
        return;
    ocupado(true);
    const auto andamento = [this](qint64 n) {
        lblLinhas->setText(QStringLiteral("Processando... %L1 linhas").arg(n));
        QCoreApplication::processEvents();
    };
    QString erro;
    // Item codes no product has: their 0200 and C470 go without the register's fiscal data.
    QStringList semCadastro;
    // The descriptions cut to the guide's size, each named by its item and line.
    QStringList cortes;
    QString avisoPeriodo;
    try {
        // The last 0000 line names the file, so the name is known only after a first pass.
        const auto lido = ecf::Le(entrada_, 0, andamento);
        const QString nome = ecf::NomeSaida(lido.cnpj, lido.inicio);
        const QString pasta = fs::Join(Var.PastaDados, QStringLiteral("sped"));
        if (!lido.aberto) {
            erro = lido.erro.isEmpty() ? QStringLiteral("Não foi possível ler o arquivo ") + entrada_ : lido.erro;
        } else if (nome.isEmpty()) {
            erro = QStringLiteral("O arquivo de origem não tem um registro 0000 com o CNPJ e a data inicial "
                                  "do período: o nome do arquivo a gerar depende deles.");
        } else if (!fs::FolderExists(pasta)) {
            erro = QStringLiteral("A pasta ") + pasta + QStringLiteral(" não existe.");
        } else {
            const bool externa = Var.UsaBaseExterna == QLatin1String("S");
            db::DatabasePtr produtos = externa ? db::OpenSource(Var.CaminhoBaseExterna) : dados_;
            ecf::Produtos busca(produtos, ecf::OrdemProdutos(externa, Var.TipoIntegracao));
            ecf::Contexto ctx;
            ctx.produto = [&busca, &semCadastro](const QString& codigo) {
                auto p = busca(codigo);
                if (!p && !semCadastro.contains(codigo))
                    semCadastro << codigo;
                return p;
            };
            ctx.totalizadores = ecf::LeTotalizadores(*dados_);
            ctx.naoEncontrado = [] { dlg::Beep(); };
            // The file as written, against its layout, before it takes the name: one that fails
            // leaves the earlier file of the period as it was. The lines the rework leaves as
            // read are checked too.
            const auto r = ecf::Gera(entrada_, fs::Join(pasta, nome), ctx, kLinhasNaLista, andamento,
                                     [](const QString& escrito) {
                                         return conferencia::Recusa(conferencia::Tipo::IcmsIpiEcf, escrito);
                                     });
            cortes = ctx.cortes;
            avisoPeriodo = ecf::AvisoFimAntesDoMes(lido.fim);
            if (r.completo) {
                saida_ = r.caminho;
                mostraLinhas(List2, r.primeiras, r.linhas);
                lblLinhas->setText(QStringLiteral("%L1 linhas gravadas em ").arg(r.linhas) + r.caminho);
            } else {
                erro = QStringLiteral("O arquivo ") + fs::Join(pasta, nome) + QStringLiteral(" não foi gravado.\r\n") +
                       r.erro;
            }
        }
    } catch (const std::exception& e) {
        erro = QString::fromUtf8(e.what());
    }
    ocupado(false);
    if (!erro.isEmpty()) {
        lblLinhas->clear();
        dlg::MsgBox(erro, dlg::vbCritical, dlg::kAtencao);
        return;
    }
    if (!cortes.isEmpty()) {
        QStringList nomes = cortes.mid(0, 30);
        if (cortes.size() > 30)
            nomes << QStringLiteral("... e mais %1").arg(cortes.size() - 30);
        dlg::MsgBox(QStringLiteral("Atenção! Texto(s) cortado(s) no tamanho do leiaute (Guia Prático EFD ICMS/IPI):\r\n") +
                        nomes.join(QStringLiteral("\r\n")),
                    dlg::vbExclamation, dlg::kAtencao);
    }
    if (!avisoPeriodo.isEmpty())
        dlg::MsgBox(avisoPeriodo, dlg::vbExclamation, dlg::kAtencao);
    if (!semCadastro.isEmpty()) {
        QStringList nomes = semCadastro.mid(0, 30);
        if (semCadastro.size() > 30)
            nomes << QStringLiteral("... e mais %1").arg(semCadastro.size() - 30);
        dlg::MsgBox(QStringLiteral("Atenção! Item(ns) do arquivo sem produto no cadastro: ") +
                        nomes.join(QStringLiteral(", ")) +
                        QStringLiteral(".\r\nO 0200 e os C470 deles saíram sem os dados fiscais do cadastro: o arquivo "
                                       "gravado não está pronto para entrega. Cadastre-os e gere novamente."),
                    dlg::vbExclamation, dlg::kAtencao);
        return;
    }
    dlg::MsgBox(QStringLiteral("Concluído!"), dlg::vbInformation, dlg::kAtencao);
}

void frmgerasped::Command3_Click()
{
    Unload();
}

void frmgerasped::releTotalizadores()
{
    if (!dados_)
        return;
    db::Recordset rs = dados_->OpenRecordset(QStringLiteral("select rowid as rid, aliq, cdtot from Ecf_Tot order by aliq"));
    DBGrid1->Preenche(rs);
    rs.Close();
}

bool frmgerasped::gravaTotalizador(int linha, qint64* novaChave)
{
    const QString aliqTexto = DBGrid1->texto(linha, "aliq").trimmed();
    const QString cdtot = DBGrid1->texto(linha, "cdtot");
    // The grid took the rate (a number or nothing) and the code before the row comes here.
    const QVariant aliq = aliqTexto.isEmpty() ? QVariant() : QVariant(vb::CNumeroDigitado(aliqTexto));
    try {
        if (DBGrid1->linhaNova(linha)) {
            dados_->Execute(QStringLiteral("insert into Ecf_Tot (aliq, cdtot) values (?, ?)"), {aliq, cdtot});
            *novaChave = dados_->Scalar(QStringLiteral("select last_insert_rowid()")).toLongLong();
        } else {
            dados_->Execute(QStringLiteral("update Ecf_Tot set aliq = ?, cdtot = ? where rowid = ?"),
                            {aliq, cdtot, DBGrid1->chave(linha)});
        }
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
        return false;
    }
    return true;
}

void frmgerasped::cadtot_Click()
{
    Frame1->show();
    releTotalizadores();
    DBGrid1->setFocus();
}

void frmgerasped::Command4_Click()
{
    if (!DBGrid1->GravaPendente())
        return;
    releTotalizadores();
    Command5_Click();
}

void frmgerasped::Command5_Click()
{
    List1->setFocus();
    Frame1->hide();
}

void frmgerasped::Command6_Click()
{
    const int linha = DBGrid1->currentRow();
    if (dlg::MsgBox(QStringLiteral("Confirma a exclusão do item selecionado?"),
                    dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, dlg::kAtencao) == dlg::vbYes &&
        linha >= 0 && !DBGrid1->linhaNova(linha)) {
        try {
            dados_->Execute(QStringLiteral("delete from Ecf_Tot where rowid = ?"), {DBGrid1->chave(linha)});
        } catch (const std::exception& e) {
            fiscal::MostraErro(e);
        }
    }
    releTotalizadores();
}
