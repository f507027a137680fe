#include "transport/grade_filhos.h"

#include "invoice/controle_dados.h"
#include "registers/fiscal_comum.h"

namespace mdfe {

GradeFilhos::GradeFilhos(OrigemFilhos origem, produtos::GradeLista* grade,
                         const std::vector<produtos::ColunaLista>& colunas)
    : origem_(std::move(origem)), grade_(grade)
{
    grade_->defineColunas(colunas);
}

GradeFilhos::GradeFilhos(Filho filho, produtos::GradeLista* grade, const std::vector<produtos::ColunaLista>& colunas)
    : GradeFilhos(OrigemFilhos{[] { return saida::BancoDados(); }, SelecaoFilhos(filho),
                               [filho](db::Database& banco, qint64 rid) { RemoveFilho(banco, filho, rid); }},
                  grade, colunas)
{
}

void GradeFilhos::Vincula(const QString& serie, const QString& numero)
{
    serie_ = serie;
    numero_ = numero;
    vinculada_ = true;
    Mostra();
}

void GradeFilhos::Mostra()
{
    if (!vinculada_)
        return;
    try {
        auto rs = origem_.banco()->OpenRecordset(origem_.selecao, {serie_, numero_});
        grade_->Preenche(rs);
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
    }
}

bool GradeFilhos::RemoveAtual()
{
    const int r = grade_->linhaAtual();
    if (!vinculada_ || r < 0)
        return false;
    try {
        origem_.remove(*origem_.banco(), grade_->chave(r).toLongLong());
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return false;
    }
    return true;
}

}  // namespace mdfe
