#include "maintenance/frmlimpacache.h"

#include "maintenance/limpa_cache.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/listas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

ListaArquivos* CriaListaCache(QWidget* pai, const char* nome)
{
    auto* l = new ListaArquivos(pai);
    l->setObjectName(QString::fromLatin1(nome));
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    return l;
}

void LeLista(ListaArquivos* lista, QLabel* rotulo, const QString& pasta, const QString& padrao)
{
    lista->setPath(pasta);
    lista->setPattern(padrao);
    lista->Refresh();
    rotulo->setText(lista->Path());
}

}  // namespace

frmlimpacache::frmlimpacache(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmlimpacache"));
    setWindowTitle(QStringLiteral("Cache do sistema"));
    lblretorno = new QLabel(this);
    lblretorno->setObjectName(QStringLiteral("lblretorno"));
    File1 = CriaListaCache(this, "File1");
    lblvalido = new QLabel(this);
    lblvalido->setObjectName(QStringLiteral("lblvalido"));
    File2 = CriaListaCache(this, "File2");
    lblerro = new QLabel(this);
    lblerro->setObjectName(QStringLiteral("lblerro"));
    File3 = CriaListaCache(this, "File3");
    Command1 = campos::Botao(this, "Command1", QStringLiteral("Limpar"));
    Command2 = campos::Botao(this, "Command2", QStringLiteral("Sair"));
    auto* v = new QVBoxLayout(this);
    for (QWidget* w : std::initializer_list<QWidget*>{lblretorno, File1, lblvalido, File2, lblerro, File3})
        v->addWidget(w);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(Command1);
    botoes->addWidget(Command2);
    v->addLayout(botoes);
    resize(520, 520);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

void frmlimpacache::Form_Load()
{
    LeLista(File1, lblretorno, Var.PastaRetorno, QStringLiteral("*.*"));
    LeLista(File2, lblvalido, Var.PastaEnviados + QStringLiteral("emprocessamento"), QStringLiteral("*.*"));
    const QString erros = limpacache::PastaDeErros(Var.PastaRetorno);
    if (fs::FolderExists(erros))
        LeLista(File3, lblerro, erros, QStringLiteral("*.*"));
    else
        LeLista(File3, lblerro, Var.PastaPrograma, QStringLiteral("*.ooo"));
}

void frmlimpacache::Command1_Click()
{
    if (dlg::MsgBox(QStringLiteral("Confirma?"), dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2,
                    QStringLiteral("Atenção")) != dlg::vbYes)
        return;
    // The files of a number still waiting stay: asked before anything is deleted, since the
    // request in processing is what tells the owner that the number was handed over.
    limpacache::NotasAguardando aguardando;
    try {
        aguardando = limpacache::ArquivosDeNotasAguardando(db::OpenDatabase(settings::CaminhoDados()),
                                                           {File1->Path(), File2->Path(), File3->Path()});
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Não foi possível ler os pedidos que aguardam a resposta da SEFAZ: %1\r"
                                   "Nenhum arquivo foi excluído.")
                        .arg(e.message()),
                    dlg::vbExclamation, QStringLiteral("Atenção"));
        return;
    }
    QStringList falharam, mantidos;
    for (ListaArquivos* lista : {File1, File2, File3}) {
        QStringList nomes;
        for (int i = 0; i < lista->ListCount(); ++i) {
            const QString nome = lista->List(i);
            const QString caminho = fs::Resolve(fs::Join(lista->Path(), nome));
            if (aguardando.caminhos.contains(caminho))
                mantidos << caminho;
            else
                nomes << nome;
        }
        if (!nomes.isEmpty())
            lista->setCurrentRow(nomes.size() - 1);
        falharam += limpacache::ApagaListados(lista->Path(), nomes);
        lista->Refresh();
    }
    if (!falharam.isEmpty())
        dlg::MsgBox(QStringLiteral("Não foi possível excluir os arquivos abaixo (em uso pelo monitor ou protegidos):\r") +
                        falharam.join(u'\r'),
                    dlg::vbExclamation, QStringLiteral("Atenção"));
    if (!mantidos.isEmpty())
        dlg::MsgBox(QStringLiteral("Os arquivos abaixo foram mantidos: são do que ainda aguarda a resposta da SEFAZ "
                                   "(%1).\r")
                            .arg(aguardando.notas.join(QStringLiteral(", ")))
                        + mantidos.join(u'\r'),
                    dlg::vbInformation, QStringLiteral("Atenção"));
}

void frmlimpacache::Command2_Click()
{
    Unload();
}
