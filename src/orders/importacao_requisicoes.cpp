#include "orders/importacao_requisicoes.h"

#include "invoice/impostos_item.h"
#include "orders/pedido_trabalho.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QFileInfo>

namespace importacoes {

std::optional<QString> CaminhoCooperativa()
{
    const auto linha = text::LastLine(settings::PathIn(Var.PastaDados, QStringLiteral("ImpEspecificas.txt")));
    if (!linha || vb::Trim(*linha).isEmpty())
        return std::nullopt;
    return fs::FromWindowsPath(vb::Trim(*linha));
}

namespace {

// The cooperative's database attached to the dados.mdb connection, so that a requisition's mark
// and its Nf_Pedido link are one commit: never one without the other.
class RequisicaoComVinculo {
public:
    RequisicaoComVinculo(db::Database& coop, db::Database& dados) : dados_(dados)
    {
        if (coop.path() != dados.path())
            anexo_.emplace(dados, coop.path(), QStringLiteral("cooperativa"));
        else
            esquema_ = QStringLiteral("main");
        t_.emplace(dados.shared_from_this());
    }
    // The cooperative's requisition table, as this connection names it.
    QString requisicoes() const { return esquema_ + QStringLiteral(".reqentrproduto"); }
    db::Database& banco() { return dados_; }
    void Commit() { t_->Commit(); }

private:
    db::Database& dados_;
    QString esquema_ = QStringLiteral("cooperativa");
    std::optional<db::Anexo> anexo_;
    std::optional<db::Transaction> t_;  // after the attachment, ended before it
};

}  // namespace

CooperativaAnexa::CooperativaAnexa(db::Database& dados) : dados_(dados)
{
    const auto caminho = CaminhoCooperativa();
    const auto opcao = settings::FirstLine(Var.PastaDados, QStringLiteral("ImpEspecificas.txt"));
    configurada_ = caminho && opcao && opcao->trimmed().startsWith(u'1');
    caminho_ = caminho.value_or(QString());
    const QString arquivo = caminho ? fs::Resolve(*caminho) : QString();
    // Attaching a missing file would create an empty database in its place.
    if (arquivo.isEmpty() || !fs::FileExists(arquivo)) {
        motivo_ = QStringLiteral("o arquivo não foi encontrado");
        return;
    }
    QString esquema = QStringLiteral("main");
    try {
        if (QFileInfo(arquivo) != QFileInfo(dados.path())) {
            anexo_.emplace(dados, arquivo, QStringLiteral("cooperativa"));
            esquema = QStringLiteral("cooperativa");
        }
        if (dados.Scalar(QStringLiteral("select count(*) from %1.sqlite_master where type = 'table' and name = "
                                        "'reqentrproduto' collate nocase")
                             .arg(esquema))
                .toInt() > 0)
            esquema_ = esquema;
        else
            motivo_ = QStringLiteral("o arquivo não tem a tabela de requisições");
    } catch (const db::DbError& e) {
        // A file that cannot be read (a share that drops, a file that is no database) is out of
        // reach like a missing one; a caller's open transaction is the caller's fault.
        if (dados.InTransaction())
            throw;
        anexo_.reset();
        motivo_ = e.message();
    }
}

CooperativaAnexa::~CooperativaAnexa() = default;

int CooperativaAnexa::LiberaNota(const QString& serie, const QString& nfnr)
{
    if (!existe())
        return 0;
    // An empty number names no invoice: it would release every requisition never loaded.
    if (vb::Trim(nfnr).isEmpty())
        return 0;
    dados_.Execute(QStringLiteral("delete from main.Nf_Pedido where nfnr = ? and serie = ? and nrv in (select nrreq "
                                  "from %1 where nf = ? and serie = ?)")
                       .arg(tabela(QStringLiteral("reqentrproduto"))),
                   {nfnr, serie, nfnr, serie});
    const int n = dados_.Execute(QStringLiteral("update %1 set carreg = 'N', serie = '', nf = '', dtnf = ?, qtcarreg = 0 "
                                                "where nf = ? and serie = ?")
                                     .arg(tabela(QStringLiteral("reqentrproduto"))),
                                 {db::DateIso(clk::Date()), nfnr, serie});
    const bool temLivro = dados_.Scalar(QStringLiteral("select count(*) from %1.sqlite_master where type = 'table' and "
                                                       "name = 'LivroCx' collate nocase")
                                            .arg(esquema_))
                              .toInt() > 0;
    if (temLivro)
        dados_.Execute(QStringLiteral("delete from %1 where nrdoc = ?").arg(tabela(QStringLiteral("LivroCx"))),
                       {NotaRequisicao{serie, nfnr, {}, {}, {}}.nrdoc()});
    return n;
}

bool MarcaRequisicao(db::Database& coop, db::Database& dados, const NotaRequisicao& nota, qint64 rid,
                     const QString& vrun)
{
    RequisicaoComVinculo r(coop, dados);
    db::Database& b = r.banco();
    const int n = b.Execute(QStringLiteral("update %1 set qtcarreg = qtliq, dtnf = ?, nf = ?, serie = ?, vrun = ?, "
                                           "carreg = 'S' where rowid = ? and carreg = 'N'")
                                .arg(r.requisicoes()),
                            {db::DateIso(nota.dte), nota.nfnr, nota.serie, vb::CDbl(vrun), rid});
    if (n != 1)
        return false;
    const QString nrreq =
        b.Scalar(QStringLiteral("select nrreq from %1 where rowid = ?").arg(r.requisicoes()), {rid}).toString();
    b.Execute(QStringLiteral("insert into main.Nf_Pedido (nrv, nfnr, serie, dtnf) values (?, ?, ?, ?)"),
              {nrreq, nota.nfnr, nota.serie, db::DateIso(nota.dte)});
    r.Commit();
    return true;
}

void LiberaRequisicao(db::Database& coop, db::Database& dados, const NotaRequisicao& nota, qint64 rid)
{
    RequisicaoComVinculo r(coop, dados);
    db::Database& b = r.banco();
    const QString nrreq =
        b.Scalar(QStringLiteral("select nrreq from %1 where rowid = ?").arg(r.requisicoes()), {rid}).toString();
    b.Execute(QStringLiteral("delete from main.Nf_Pedido where rowid = (select rowid from main.Nf_Pedido where nrv = ? "
                             "and nfnr = ? and serie = ? limit 1)"),
              {nrreq, nota.nfnr, nota.serie});
    b.Execute(QStringLiteral("update %1 set carreg = 'N', serie = '', nf = '', dtnf = ?, qtcarreg = 0 where rowid = ?")
                  .arg(r.requisicoes()),
              {db::DateIso(clk::Date()), rid});
    r.Commit();
}

TotaisRequisicao TotalizaRequisicoes(db::Database& coop, const NotaRequisicao& nota, const QString& cdpro)
{
    TotaisRequisicao t;
    auto rs = coop.OpenRecordset(QStringLiteral("select cdpro, qtcarreg, vrun from reqentrproduto where serie = ? and "
                                                "nf = ?"),
                                 {nota.serie, nota.nfnr});
    for (; !rs.Eof(); rs.MoveNext()) {
        const double q = pedidos::Numero(rs["qtcarreg"].value());
        if (vb::Trim(rs["cdpro"].toString()) == vb::Trim(cdpro))
            t.quantidade += q;
        t.total += q * pedidos::Numero(rs["vrun"].value());
    }
    t.total = saida::Centavos(t.total);
    return t;
}

std::optional<QDate> Vencimento(const QString& texto, const QDate& emissao)
{
    const QString t = vb::Trim(texto);
    if (t.isEmpty())
        return std::nullopt;
    if (vb::IsDate(t))
        return vb::CDate(QVariant(t));
    if (vb::IsNumeric(t))
        return emissao.addDays(qint64(vb::CDbl(t)));
    return std::nullopt;
}

QList<LinhaLivro> GeraLancamento(db::Database& coop, const NotaRequisicao& nota, const QDate& dtv, double total)
{
    QList<LinhaLivro> antes;
    db::Transaction tc(coop.shared_from_this());
    auto rs = coop.OpenRecordset(QStringLiteral("select * from LivroCx where nrdoc = ? order by dtv"), {nota.nrdoc()});
    for (; !rs.Eof(); rs.MoveNext()) {
        LinhaLivro l;
        for (int i = 0; i < rs.FieldCount(); ++i)
            l[rs.FieldName(i)] = rs[i].value();
        antes << l;
    }
    coop.Execute(QStringLiteral("delete from LivroCx where nrdoc = ?"), {nota.nrdoc()});
    coop.Execute(QStringLiteral("insert into LivroCx (ev, nrec, nrdoc, vr, dte, dtv, dtp, pg, cdfor, nmfor) values "
                                "('01', '', ?, ?, ?, ?, ?, 'N', ?, ?)"),
                 {nota.nrdoc(), total, db::DateIso(nota.dte), db::DateIso(dtv), db::DateIso(clk::Date()), nota.cdcli,
                  nota.nmcli});
    tc.Commit();
    return antes;
}

void RestauraLancamentos(db::Database& coop, const NotaRequisicao& nota, const QList<LinhaLivro>& linhas)
{
    db::Transaction tc(coop.shared_from_this());
    coop.Execute(QStringLiteral("delete from LivroCx where nrdoc = ?"), {nota.nrdoc()});
    auto rs = coop.OpenRecordset(QStringLiteral("select * from LivroCx where 0 = 1"));
    for (const LinhaLivro& l : linhas) {
        rs.AddNew();
        for (auto it = l.begin(); it != l.end(); ++it)
            rs[it.key()] = it.value();
        rs.Update();
    }
    tc.Commit();
}

int GravaParcelasDoLivro(db::Database& coop, db::Database& dados, const NotaRequisicao& nota)
{
    db::Transaction td(dados.shared_from_this());
    dados.Execute(QStringLiteral("delete from faturas where nfnr = ? and serie = ?"), {nota.nfnr, nota.serie});
    int n = 0;
    auto rs = coop.OpenRecordset(QStringLiteral("select dtv, vr, nrdoc from LivroCx where nrdoc = ? order by dtv"),
                                 {nota.nrdoc()});
    for (; !rs.Eof(); rs.MoveNext(), ++n)
        dados.Execute(QStringLiteral("insert into faturas (nfnr, serie, dte, dtv, valor, fatnr) values (?, ?, ?, ?, ?, ?)"),
                      {nota.nfnr, nota.serie, db::DateIso(nota.dte), rs["dtv"].value(), rs["vr"].value(),
                       rs["nrdoc"].value()});
    td.Commit();
    return n;
}

std::optional<double> PrimeiroLancamento(db::Database& coop, const NotaRequisicao& nota)
{
    auto rs = coop.OpenRecordset(QStringLiteral("select vr from LivroCx where nrdoc = ? order by dtv limit 1"),
                                 {nota.nrdoc()});
    if (rs.Eof())
        return std::nullopt;
    return pedidos::Numero(rs["vr"].value());
}

}  // namespace importacoes
