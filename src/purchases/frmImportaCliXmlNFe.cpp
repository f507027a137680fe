#include "purchases/frmImportaCliXmlNFe.h"

#include "platform/dialogs.h"
#include "purchases/importa_clientes.h"
#include "registers/gradeproduto.h"

#include <QFileInfo>

namespace {

using dlg::kAtencao;

}  // namespace

frmImportaCliXmlNFe::frmImportaCliXmlNFe(QWidget* parent)
    : JanelaImportaXml(parent, QStringLiteral("CADASTRA OS CLIENTES"))
{
    setObjectName("frmImportaCliXmlNFe");
    setWindowTitle(QStringLiteral("Captura Destinatário do XML da Nfe"));
    DBGrid2 = new produtos::GradeLista(this);
    DBGrid2->defineColunas({{"razao", "Razao", {}, 40},
                            {"cpf", "Cnpj/Cpf", {}, 10},
                            {"cidade", "Cidade", {}, 30},
                            {"uf", "UF", {}, 10},
                            {"fone", "Fone", {}, 10}});
    Monta(nullptr, DBGrid2, nullptr);
}

void frmImportaCliXmlNFe::Form_Load()
{
    if (!AbreBancoTemporario())
        return;
    try {
        if (tmp_->Scalar(QStringLiteral("select exists (select 1 from Clientes)")).toInt() != 0 &&
            PerguntaCapturaPendente() == u"1")
            compras::LimpaDestinatarios(*tmp_);
    } catch (const db::DbError& e) {
        MostraErro(e);
    }
    if (!AbreBancoDados())
        return;
    AbrePastaInicial();
    Relista();
}

void frmImportaCliXmlNFe::Form_Activate()
{
    DBGrid2->AjustaLarguras();
}

void frmImportaCliXmlNFe::LimpaLista()
{
    compras::LimpaDestinatarios(*tmp_);
}

void frmImportaCliXmlNFe::CapturaArquivo(const QString& caminho, const compras::NotaXml& nota)
{
    compras::GravaDestinatario(*tmp_, compras::LeDestinatarioXml(nota), QFileInfo(caminho).fileName());
}

void frmImportaCliXmlNFe::Relista()
{
    try {
        db::Recordset rs = tmp_->OpenRecordset(QStringLiteral("select rowid as rid, * from Clientes order by razao, rowid"));
        DBGrid2->Preenche(rs);
    } catch (const db::DbError& e) {
        MostraErro(e);
    }
}

void frmImportaCliXmlNFe::ExcluiAtual()
{
    tmp_->Execute(QStringLiteral("delete from Clientes where rowid = ?"), {DBGrid2->chave(DBGrid2->linhaAtual())});
}

void frmImportaCliXmlNFe::LimpaAoSair()
{
    compras::LimpaDestinatarios(*tmp_);
}

void frmImportaCliXmlNFe::Command4_Click()
{
    if (dlg::MsgBox(QStringLiteral("Confirma a operação?"), dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2,
                    kAtencao) != dlg::vbYes)
        return;
    compras::CadastroClientes r;
    setEnabled(false);
    try {
        r = compras::CadastraClientes(dados_, *tmp_, [this](int feitos, int total) {
            if (feitos % 50 == 0 || feitos == total)
                Progresso(QStringLiteral("Cadastrando %1 de %2...").arg(feitos).arg(total));
        });
    } catch (const db::DbError& e) {
        setEnabled(true);
        Progresso(QString());
        Relista();
        MostraErro(e);
        return;
    }
    setEnabled(true);
    Progresso(QString());
    Relista();
    if (!r.recusa.isEmpty()) {
        dlg::MsgBox(r.recusa, dlg::vbCritical, kAtencao);
        return;
    }
    for (int i = 0; i < r.existentes; ++i)
        dlg::Beep();
    // What happened, counted first: nothing registered is no success.
    if (r.cadastrados > 0)
        dlg::MsgBox(QStringLiteral("Concluído!"), dlg::vbInformation, kAtencao);
    else if (r.existentes > 0 && r.semDocumento == 0)
        dlg::MsgBox(QStringLiteral("Nenhum cliente foi cadastrado: os %1 destinatário(s) já tinham cadastro.")
                        .arg(r.existentes),
                    dlg::vbExclamation, kAtencao);
    else
        dlg::MsgBox(QStringLiteral("Nenhum cliente foi cadastrado."), dlg::vbExclamation, kAtencao);
    if (r.semDocumento > 0)
        dlg::MsgBox(QStringLiteral("%1 destinatário(s) sem CPF/CNPJ válido não foram cadastrados e continuam na "
                                   "lista.")
                        .arg(r.semDocumento),
                    dlg::vbExclamation, kAtencao);
}
