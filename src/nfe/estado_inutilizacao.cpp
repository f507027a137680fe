#include "nfe/estado_inutilizacao.h"

#include "invoice/item_nota.h"
#include "nfe/inutilizacao.h"
#include "nfe/registro_emissao.h"
#include "nfe/regras_pedido.h"
#include "orders/importacao_requisicoes.h"
#include "shell/variaveis.h"

namespace nfe::inut {

QString NomeSituacao(Situacao s)
{
    switch (s) {
    case Situacao::Livre: return QStringLiteral("não gravada");
    case Situacao::Iniciada: return QStringLiteral("em digitação");
    case Situacao::Aguardando: return QStringLiteral("aguardando o retorno da SEFAZ");
    case Situacao::Autorizada: return QStringLiteral("autorizada");
    case Situacao::Cancelada: return QStringLiteral("cancelada");
    case Situacao::Denegada: return QStringLiteral("denegada");
    case Situacao::Inutilizada: return QStringLiteral("inutilizada");
    }
    return {};
}

QString Permite(Situacao s, Acao, const QString& serie, const QString& numero)
{
    // The authority voids only a number it never received: what it holds (authorised,
    // cancelled, denied) or may be holding (a request still in the monitor or in processing) is
    // refused, and recording it voided would hide the real outcome and give the stock back.
    const QString nota = QStringLiteral("A NF-e ") + serie + u'/' + numero;
    switch (s) {
    case Situacao::Livre:
    case Situacao::Iniciada:
        return {};
    case Situacao::Aguardando:
        return ComRegra(nota + QStringLiteral(" foi transmitida e aguarda o retorno da SEFAZ: o número pode já estar "
                                              "em uso e não pode ser inutilizado.\rConsulte a situação da NF-e ou "
                                              "aguarde o retorno."),
                        241);
    case Situacao::Autorizada:
        return ComRegra(nota + QStringLiteral(" está autorizada: o número já foi utilizado e não pode ser inutilizado."),
                        241);
    case Situacao::Cancelada:
        return ComRegra(nota + QStringLiteral(" está cancelada: o número já foi utilizado e não pode ser inutilizado."),
                        241);
    case Situacao::Denegada:
        return ComRegra(nota + QStringLiteral(" está denegada: o número já foi utilizado e não pode ser inutilizado."),
                        241);
    case Situacao::Inutilizada:
        return ComRegra(QStringLiteral("O número ") + serie + u'/' + numero + QStringLiteral(" já está inutilizado."),
                        256);
    }
    return {};
}

namespace {

// The state the tables hold; aguardando: the invoice's request is known to be still out.
Situacao Gravada(db::Database& dados, const QString& serie, const QString& numero, bool aguardando)
{
    auto nota = dados.OpenRecordset(QStringLiteral("select ok, processada from nf_dados where serie = ? and nfnr = ?"),
                                    {serie, numero});
    if (nota.Eof()) {
        // Items saved before any header took their stock: the number is begun all the same.
        const int itens = dados.Scalar(QStringLiteral("select count(*) from nf_corpo where serie = ? and nfnr = ?"),
                                       {serie, numero})
                              .toInt();
        return itens > 0 ? Situacao::Iniciada : Situacao::Livre;
    }
    const QString ok = nota["ok"].toString().trimmed().toUpper();
    if (ok == QLatin1String("C"))
        return Situacao::Cancelada;
    if (ok == QLatin1String("D"))
        return Situacao::Denegada;
    if (ok == QLatin1String("I"))
        return Situacao::Inutilizada;
    if (ok == QLatin1String("S") || nota["processada"].toString().trimmed().toUpper() == QLatin1String("S"))
        return Situacao::Autorizada;
    return aguardando ? Situacao::Aguardando : Situacao::Iniciada;
}

}  // namespace

Situacao SituacaoDoNumero(const db::DatabasePtr& banco, const QString& serie, const QString& numero)
{
    // Whatever the monitor filed for the invoice is recorded before its state is read; what
    // still stops it then, on an invoice not settled, is its request still out.
    const bool fechada = !MotivoNotaFechada(banco, serie, numero).isEmpty();
    return Gravada(*banco, serie, numero, fechada);
}

QString Recusa(const db::DatabasePtr& banco, Acao a, const QString& serie, const QString& numero)
{
    return Permite(SituacaoDoNumero(banco, serie, numero), a, serie, numero);
}

QString Registra(const db::DatabasePtr& banco, const QString& serie, const QString& numero, const QDate& hoje)
{
    const Situacao antes = SituacaoDoNumero(banco, serie, numero);
    if (const QString r = Permite(antes, Acao::Registrar, serie, numero); !r.isEmpty())
        return r;
    db::Database& dados = *banco;
    // The register and the cooperative are attached before the transaction, which cannot
    // attach a file.
    const auto cadastro = saida::CadastroProdutos::Atual();
    const saida::ProdutosDaNota produtos(dados, cadastro);
    importacoes::CooperativaAnexa cooperativa(dados);
    // The invoice, its numbering row, the stock and the links are written together or not at all.
    db::Transaction t(banco);
    // Read again inside the transaction: another workstation may have recorded an outcome.
    const Situacao s = Gravada(dados, serie, numero, antes == Situacao::Aguardando);
    if (const QString r = Permite(s, Acao::Registrar, serie, numero); !r.isEmpty())
        return r;
    auto rs = dados.OpenRecordset(QStringLiteral("select * from nf_dados where serie = ? and nfnr = ?"), {serie, numero});
    if (rs.Eof()) {
        rs.AddNew();
        rs["serie"] = serie;
        rs["nfnr"] = numero;
        rs["dte"] = db::DateIso(hoje);
    } else {
        rs.Edit();
    }
    rs["ok"] = "I";
    rs["processada"] = "I";
    rs["motivo"] = "NF Inutilizada";
    rs.Update();
    if (s == Situacao::Iniciada)
        saida::DevolveEstoqueDaNota(dados, cadastro, produtos, serie, numero);
    cooperativa.LiberaNota(serie, numero);
    // A begun number leaves the open ones: its series takes the next number.
    dados.Execute(QStringLiteral("update nf_controle set ok = 'S', nmcli = 'NF Inutilizada' "
                                 "where serie = ? and nfnr = ? and ok = 'N'"),
                  {serie, numero});
    t.Commit();
    return {};
}

QString RegistraArquivada(const db::DatabasePtr& banco, const QString& caminho, const QString& serie,
                          const QString& numero, const QDate& hoje)
{
    auto empresa = banco->OpenRecordset(QStringLiteral("select cpf from empresa"));
    const QString cnpj = empresa.Eof() ? QString() : empresa["cpf"].toString().trimmed();
    if (!InutilizacaoArquivadaAceita(caminho, cnpj, serie, numero, Var.Ambiente))
        return QStringLiteral("O XML de confirmação não traz a inutilização da NF ") + serie + u'/' + numero +
               QStringLiteral(" aceita pela SEFAZ!");
    return Registra(banco, serie, numero, hoje);
}

}  // namespace nfe::inut
