#include "transport/manifesto.h"

#include "invoice/chave_acesso.h"
#include "invoice/numeracao_nota.h"
#include "nfe/regras_transporte.h"
#include "nfe/registro_emissao.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/vb.h"
#include "shell/rotinas.h"
#include "shell/variaveis.h"
#include "transport/mdfe_eventos.h"
#include "transport/mdfe_xml.h"

namespace mdfe {

namespace {

constexpr saida::CaixaNumeracao kCaixaMdf{"MdfCtrl", "ctenr"};

const char* Tabela(Filho filho)
{
    switch (filho) {
    case Filho::Percurso:
        return "mdfufper";
    case Filho::Documentos:
        return "MDFNF";
    case Filho::Condutores:
        return "MDFmot";
    case Filho::Proprietarios:
        return "MDFPropV";
    }
    return "mdfufper";
}

// A new child row with the manifest's pair; the caller sets the rest and updates.
db::Recordset NovoFilho(db::Database& banco, Filho filho, const QString& serie, const QString& numero)
{
    auto rs = banco.OpenRecordset(QStringLiteral("select * from %1 where 0 = 1").arg(QString::fromLatin1(Tabela(filho))));
    rs.AddNew();
    rs["serie"] = serie;
    rs["mdfnr"] = numero;
    return rs;
}

bool Vazio(const QString& s)
{
    return s.trimmed().isEmpty();
}

}  // namespace

const QStringList& ItensUfPercurso()
{
    static const QStringList itens{
        QStringLiteral("AC - Acre"),           QStringLiteral("AL - Alagoas"),
        QStringLiteral("AP - Amapá"),          QStringLiteral("AM - Amazonas"),
        QStringLiteral("BA - Bahia"),          QStringLiteral("CE - Ceará"),
        QStringLiteral("DF - Distrito Federal"), QStringLiteral("ES - Espírito Santo"),
        QStringLiteral("GO - Goiás"),          QStringLiteral("MA - Maranhão"),
        QStringLiteral("MT - Mato Grosso"),    QStringLiteral("MS - Mato Grosso do Sul"),
        QStringLiteral("MG - Minas Gerais"),   QStringLiteral("PA - Pará"),
        QStringLiteral("PB - Paraíba"),        QStringLiteral("PR - Paraná"),
        QStringLiteral("PE - Pernambuco"),     QStringLiteral("PI - Piauí"),
        QStringLiteral("RJ - Rio de Janeiro"), QStringLiteral("RN - Rio Grande do Norte"),
        QStringLiteral("RS - Rio Grande do Sul"), QStringLiteral("RO - Rondônia"),
        QStringLiteral("RR - Roraima"),        QStringLiteral("SC - Santa Catarina"),
        QStringLiteral("SP - São Paulo"),      QStringLiteral("SE - Sergipe"),
        QStringLiteral("TO - Tocantins"),
    };
    return itens;
}

std::optional<QString> SerieDigitada(const QString& resposta)
{
    const QString t = resposta.trimmed();
    if (!rotinas::SoDigitos(t))
        return std::nullopt;
    const QString serie = vb::Format(t, "##0");
    if (serie.size() > 3)
        return std::nullopt;
    return serie;
}

qint64 TomaNumeroMdf(const db::DatabasePtr& banco, const QString& serie, const QString& usuario,
                     const QDateTime& quando)
{
    return saida::TomaNumeroCaixa(banco, kCaixaMdf, serie, [&](db::Recordset& rs) {
        rs["dte"] = db::DateIso(quando.date());
        rs["nmusu"] = usuario;
        rs["hre"] = quando.time().toString(QStringLiteral("HH:mm:ss"));
        AbreManifesto(rs);
    }, saida::kMaiorNumeroTransporte);
}

QString MsgNumeracaoEsgotada(const QString& serie)
{
    return saida::TextoSerieEsgotada(QStringLiteral("MDF-e"), serie, QStringLiteral("Informe outra série."));
}

std::optional<QString> ChaveMdf(const QString& cUF, const QString& cnpj, const QDate& emissao,
                                const QString& serie, const QString& numero, QString* erro)
{
    return saida::ChaveTransporte(QStringLiteral("58"), cUF, cnpj, emissao, serie, numero, erro);
}

PartesChave PartesDaChave(const QString& chave)
{
    PartesChave p;
    p.modelo = vb::Mid(chave, 21, 2);
    p.cte = p.modelo == QStringLiteral("57");
    p.serie = vb::Format(vb::Mid(chave, 23, 3), "##0");
    p.numero = vb::Format(vb::Mid(chave, 26, 9), "#######0");
    return p;
}

std::optional<QVariantMap> LeCabecalho(db::Database& banco, const QString& serie, const QString& numero)
{
    auto rs = banco.OpenRecordset(QStringLiteral("select * from mdf where serie = ? and mdfnr = ?"), {serie, numero});
    if (rs.Eof())
        return std::nullopt;
    QVariantMap m;
    for (int i = 0; i < rs.FieldCount(); ++i)
        m.insert(rs.FieldName(i).toLower(), rs[i].value());
    return m;
}

static Permissao MdfGravaCabecalhoUmaVez(const db::DatabasePtr& banco, const QString& serie, const QString& numero,
                                         const QVariantMap& colunas)
{
    db::Transaction t(banco);
    auto rs = banco->OpenRecordset(QStringLiteral("select * from mdf where serie = ? and mdfnr = ?"), {serie, numero});
    if (rs.Eof()) {
        rs.AddNew();
        rs["serie"] = serie;
        rs["mdfnr"] = numero;
        AbreManifesto(rs);
    } else {
        // Asked on the row as this write reads it: another workstation may have sent it meanwhile.
        const Permissao p = Permite(EstadoGravado(rs["ok"].toString(), rs["openc"].toString(),
                                                  PedidoPendente(*banco, rs["Chave"].toString()).has_value()),
                                    Acao::Alterar);
        if (!p.permitida)
            return p;
        rs.Edit();
    }
    for (auto it = colunas.begin(); it != colunas.end(); ++it)
        rs[it.key()] = it.value();
    rs.Update();
    t.Commit();
    return {};
}

Permissao GravaCabecalho(const db::DatabasePtr& banco, const QString& serie, const QString& numero,
                        const QVariantMap& colunas)
{
    // Another workstation's short writes may keep the file a while: tried again whole.
    return db::Repete(banco, [&] { return MdfGravaCabecalhoUmaVez(banco, serie, numero, colunas); });
}

std::optional<Recusa> ConfereValePedagio(ValePedagio& vp)
{
    const QString titulo = dlg::kATENCAO;
    if (!Vazio(vp.fornecedor) && !rotinas::ValidarCpfCnpj(vp.fornecedor).valido)
        return Recusa{QStringLiteral("--- ERRO --- CNPJ DO FORNECEDOR DO VALE PEDÁGIO INVÁLIDO!"), dlg::vbInformation,
                      titulo};
    if (!Vazio(vp.pagador) && !rotinas::ValidarCpfCnpj(vp.pagador).valido)
        return Recusa{QStringLiteral("--- ERRO --- CNPJ DO PAGADOR DO VALE PEDÁGIO INVÁLIDO!"), dlg::vbInformation,
                      titulo};
    if (!vb::IsNumeroDigitado(vp.valor))
        return Recusa{QStringLiteral("Valor do vale pedágio incorreto!"), dlg::vbExclamation, dlg::kAtencao};
    const int preenchidos = int(!Vazio(vp.fornecedor)) + int(!Vazio(vp.pagador)) + int(!Vazio(vp.compra));
    if (preenchidos == 3) {
        if (vb::CNumeroDigitado(vp.valor) <= 0)
            return Recusa{QStringLiteral("--- ERRO --- VALOR DO VALE PEDÁGIO INCORRETO!"), dlg::vbExclamation, titulo};
    } else if (preenchidos == 0) {
        vp.valor = QStringLiteral("0");
    } else {
        return Recusa{QStringLiteral("--- ERRO --- DADOS DO VALE PEDÁGIO INCORRETO!"), dlg::vbExclamation, titulo};
    }
    return std::nullopt;
}

QString SelecaoFilhos(Filho filho)
{
    // The documents' grid shows the model of each key.
    const QString modelo = filho == Filho::Documentos ? QStringLiteral(", substr(Chave, 21, 2) as tpdoc") : QString();
    return QStringLiteral("select *, seq as rid%1 from %2 where serie = ? and mdfnr = ? order by seq")
        .arg(modelo, QString::fromLatin1(Tabela(filho)));
}

void RemoveFilho(db::Database& banco, Filho filho, qint64 seq)
{
    banco.Execute(QStringLiteral("delete from %1 where seq = ?").arg(QString::fromLatin1(Tabela(filho))), {seq});
}

void IncluiUfPercurso(db::Database& banco, const QString& serie, const QString& numero, const QString& uf)
{
    auto rs = NovoFilho(banco, Filho::Percurso, serie, numero);
    rs["ufper"] = uf;
    rs.Update();
}

QString NomeLimpo(const QString& nome)
{
    return rotinas::TiraAcentos(nome).trimmed();
}

bool IncluiCondutor(db::Database& banco, const QString& serie, const QString& numero, const QString& cpf,
                    const QString& nome)
{
    const QString limpo = NomeLimpo(nome);
    if (limpo.isEmpty())
        return false;
    auto rs = NovoFilho(banco, Filho::Condutores, serie, numero);
    rs["cpf"] = cpf;
    rs["nmmot"] = limpo;
    rs.Update();
    return true;
}

bool CpfDeCondutor(const QString& cpf)
{
    const QString d = rotinas::TiraMascara(cpf.trimmed());
    return rotinas::SoDigitos(d, 11) && rotinas::ValidarCpfCnpj(d).valido;
}

bool CondutorNoManifesto(db::Database& banco, const QString& serie, const QString& numero, const QString& cpf)
{
    const QString digitos = rotinas::TiraMascara(cpf.trimmed());
    if (digitos.isEmpty())
        return false;
    auto rs = banco.OpenRecordset(QStringLiteral("select cpf from MDFmot where serie = ? and mdfnr = ?"), {serie, numero});
    for (; !rs.Eof(); rs.MoveNext())
        if (rotinas::TiraMascara(rs["cpf"].toString().trimmed()) == digitos)
            return true;
    return false;
}

std::optional<Recusa> ConfereCondutores(db::Database& banco, const QString& serie, const QString& numero)
{
    auto rs = banco.OpenRecordset(QStringLiteral("select cpf, nmmot from MDFmot where serie = ? and mdfnr = ? order by seq"),
                                  {serie, numero});
    for (; !rs.Eof(); rs.MoveNext()) {
        const QString cpf = rs["cpf"].toString().trimmed();
        if (CpfDeCondutor(cpf))
            continue;
        return Recusa{QStringLiteral("--- ERRO --- O CONDUTOR %1 NÃO TEM CPF VÁLIDO (%2)!\r"
                                     "O condutor deve ser uma pessoa: exclua-o da lista e informe-o com o CPF.")
                          .arg(rs["nmmot"].toString().trimmed(), cpf.isEmpty() ? QStringLiteral("em branco") : cpf),
                      dlg::vbExclamation, dlg::kATENCAO};
    }
    return std::nullopt;
}

QStringList UfsDoPercurso(db::Database& banco, const QString& serie, const QString& numero, const QString& ufInicio,
                          const QString& ufFim)
{
    QStringList ufs;
    auto rs = banco.OpenRecordset(QStringLiteral("select ufper from mdfufper where serie = ? and mdfnr = ? order by seq"),
                                  {serie, numero});
    for (; !rs.Eof(); rs.MoveNext()) {
        const QString sigla = rs["ufper"].toString().trimmed();
        if (sigla.compare(ufInicio.trimmed(), Qt::CaseInsensitive) != 0 && sigla.compare(ufFim.trimmed(), Qt::CaseInsensitive) != 0)
            ufs << sigla;
    }
    return ufs;
}

std::optional<Recusa> ConferePercurso(db::Database& banco, const QString& serie, const QString& numero,
                                      const QString& ufInicio, const QString& ufFim)
{
    const QString recusa =
        nfe::RecusaPercurso(QStringList{ufInicio} + UfsDoPercurso(banco, serie, numero, ufInicio, ufFim) + QStringList{ufFim});
    if (recusa.isEmpty())
        return std::nullopt;
    return Recusa{recusa, dlg::vbExclamation, dlg::kAtencao};
}

std::optional<Recusa> ConfereRodado(int posicao)
{
    if (posicao >= 1 && posicao <= 6)
        return std::nullopt;
    return Recusa{QStringLiteral("Erro! Informe o tipo do rodado do veículo (01 a 06)!"), dlg::vbExclamation, dlg::kAtencao};
}

namespace {

// A box's value replaced by its form; the refusal's message takes the box as %1 and the value
// typed, or "em branco", as %2.
std::optional<Recusa> ConfereForma(const QString& caixa, QString& valor, bool obrigatorio,
                                   std::optional<QString> (*forma)(const QString&), const QString& mensagem)
{
    if (valor.trimmed().isEmpty() && !obrigatorio) {
        valor.clear();
        return std::nullopt;
    }
    if (const auto certo = forma(valor)) {
        valor = *certo;
        return std::nullopt;
    }
    return Recusa{mensagem.arg(caixa, valor.trimmed().isEmpty() ? QStringLiteral("em branco") : valor.trimmed()),
                  dlg::vbExclamation, dlg::kAtencao};
}

}  // namespace

std::optional<Recusa> ConferePlaca(const QString& caixa, QString& placa, bool obrigatoria)
{
    return ConfereForma(caixa, placa, obrigatoria, rotinas::PlacaVeiculo,
                        QStringLiteral("Erro! Placa inválida em %1: %2. Informe uma placa brasileira: ABC1234 (padrão "
                                       "antigo) ou ABC1D23 (Mercosul)."));
}

std::optional<Recusa> ConfereRntrc(const QString& caixa, QString& rntrc, bool obrigatorio)
{
    return ConfereForma(caixa, rntrc, obrigatorio, rotinas::RntrcDigitado,
                        QStringLiteral("Erro! RNTRC inválido em %1: %2. O RNTRC tem 8 dígitos."));
}

void IncluiDocumento(db::Database& banco, const QString& serie, const QString& numero, const Documento& d)
{
    const PartesChave p = PartesDaChave(d.chave);
    auto rs = NovoFilho(banco, Filho::Documentos, serie, numero);
    rs["serienfe"] = p.serie;
    rs["nrnfe"] = p.numero;
    rs["Chave"] = d.chave;
    rs["valor"] = d.valor;
    rs["qtde"] = d.peso;
    rs["uf"] = d.uf;
    rs["nmcid"] = d.municipio;
    rs.Update();
}

bool DocumentoNoManifesto(db::Database& banco, const QString& serie, const QString& numero, const QString& chave)
{
    return !rotinas::SemChave(chave) &&
           banco.Scalar(QStringLiteral("select 1 from MDFNF where serie = ? and mdfnr = ? and trim(Chave) = ? limit 1"),
                        {serie, numero, chave.trimmed()})
               .isValid();
}

void IncluiProprietario(db::Database& banco, const QString& serie, const QString& numero, const Proprietario& p)
{
    auto rs = NovoFilho(banco, Filho::Proprietarios, serie, numero);
    rs["cpf"] = p.cpf;
    rs["RG"] = p.rg;
    rs["rntrc"] = p.rntrc;
    rs["nome"] = p.nome;
    rs["uf"] = p.uf;
    rs["tpdono"] = p.tpdono;
    rs["tpveic"] = p.tpveic;
    rs.Update();
}

Totais TotalDocumentos(db::Database& banco, const QString& serie, const QString& numero)
{
    Totais t;
    auto rs = banco.OpenRecordset(QStringLiteral("select valor, qtde from MDFNF where serie = ? and mdfnr = ?"),
                                  {serie, numero});
    for (; !rs.Eof(); rs.MoveNext()) {
        t.valor += rs["valor"].toDouble();
        t.peso += rs["qtde"].toDouble();
    }
    return t;
}

int RegistraAutorizadosArquivados(
    db::Database& banco, const QString& sql, const QVariantList& params,
    const std::function<QString(const QDate&, const QString&)>& arquivo,
    const std::function<bool(const QString&, const QString&, const QString&, const QString&)>& registra)
{
    struct Achado {
        QString serie, numero, chave, arquivo;
    };
    QList<Achado> achados;
    for (auto rs = banco.OpenRecordset(sql, params); !rs.Eof(); rs.MoveNext()) {
        const QString chave = rs["Chave"].toString().trimmed();
        const QDate dte = QDate::fromString(rs["dte"].toString().trimmed().left(10), Qt::ISODate);
        if (!ChaveEvento(chave) || !dte.isValid())
            continue;
        const QString caminho = arquivo(dte, chave);
        if (fs::FileExists(caminho))
            achados.append({rs["serie"].toString().trimmed(), rs["numero"].toString().trimmed(), chave, caminho});
    }
    int n = 0;
    for (const Achado& a : achados)
        if (registra(a.serie, a.numero, a.chave, a.arquivo))
            ++n;
    return n;
}

}  // namespace mdfe
