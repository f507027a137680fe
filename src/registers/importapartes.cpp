#include "registers/importapartes.h"

#include "platform/vb.h"
#include "registers/tabibge.h"
#include "shell/rotinas.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <variant>

namespace importapartes {

namespace {

QString TextoDoc(const QVariant& v)
{
    return v.isNull() || !v.isValid() ? QString() : v.toString();
}

// A document as its digits, whatever mask the file or the register wears; "" for a row
// without one (blank, zeros, punctuation), which meets no party.
QString DigitosDoc(const QVariant& v)
{
    return rotinas::DigitosDocumento(TextoDoc(v));
}

// The parties of a kind (or of every kind) by the digits of their document, the first by name
// then code, as "order by nmcli, cdcli" picks it. Kept as the import writes, so that rows added
// or renamed in the same run take part.
class PartesPorDocumento {
public:
    PartesPorDocumento(db::Database& banco, const std::optional<QString>& tipo)
    {
        db::Recordset rs = tipo ? banco.OpenRecordset(
                                      QStringLiteral("select cdcli, nmcli, cpf from clientes where tipo = ?"), {*tipo})
                                : banco.OpenRecordset(QStringLiteral("select cdcli, nmcli, cpf from clientes"));
        for (; !rs.Eof(); rs.MoveNext())
            Grava(DigitosDoc(rs["cpf"].value()), rs["cdcli"].value(), rs["nmcli"].value());
    }
    QVariant Primeira(const QString& digitos) const
    {
        const auto it = partes_.constFind(digitos);
        if (digitos.isEmpty() || it == partes_.cend() || it->empty())
            return {};
        return std::min_element(it->begin(), it->end(), [](const Parte& a, const Parte& b) {
                   if (a.nome.isNull() != b.nome.isNull())
                       return a.nome.isNull();
                   const int c = a.nome.toString().compare(b.nome.toString());
                   return c != 0 ? c < 0 : a.cdcli < b.cdcli;
               })->cdcli;
    }
    // A party written with the document: a new one, or one renamed by an update.
    void Grava(const QString& digitos, const QVariant& cdcli, const QVariant& nome)
    {
        if (digitos.isEmpty())
            return;
        std::vector<Parte>& v = partes_[digitos];
        const qlonglong cd = cdcli.toLongLong();
        const auto it = std::find_if(v.begin(), v.end(), [cd](const Parte& p) { return p.cdcli == cd; });
        if (it != v.end())
            it->nome = nome;
        else
            v.push_back({nome, cd});
    }

private:
    struct Parte {
        QVariant nome;
        qlonglong cdcli = 0;
    };
    QHash<QString, std::vector<Parte>> partes_;
};

std::vector<Linha> LeTudo(db::Recordset& rs)
{
    std::vector<Linha> linhas;
    const int n = rs.FieldCount();
    for (; !rs.Eof(); rs.MoveNext()) {
        Linha l;
        l.reserve(size_t(n));
        for (int i = 0; i < n; ++i)
            l.push_back(rs[i].value());
        linhas.push_back(std::move(l));
    }
    return linhas;
}

}  // namespace

const QStringList& ColunasCopiadas()
{
    static const QStringList colunas = {
        QStringLiteral("nmcli"), QStringLiteral("nmfant"), QStringLiteral("CDcid"), QStringLiteral("cdUF"),
        QStringLiteral("complemento"), QStringLiteral("CDpais"), QStringLiteral("cpf"), QStringLiteral("RG"),
        QStringLiteral("rua"), QStringLiteral("nr"), QStringLiteral("bairro"), QStringLiteral("cep"),
        QStringLiteral("cidade"), QStringLiteral("uf"), QStringLiteral("fone"), QStringLiteral("contato")};
    return colunas;
}

std::vector<Linha> LeClientesOrigem(const QString& caminho, const QString& tipo, const std::optional<QString>& chave)
{
    const db::DatabasePtr origem = db::OpenSource(caminho);
    QString sql = QStringLiteral("select ") + ColunasCopiadas().join(QStringLiteral(", ")) +
                  QStringLiteral(" from clientes where tipo = ? collate nocase");
    sql += QStringLiteral(" order by cpf");
    db::Recordset rs = origem->OpenRecordset(sql, {tipo});
    std::vector<Linha> linhas = LeTudo(rs);
    if (chave) {
        // By the digits, as the source may store the document with another mask; a key that
        // names no party takes nobody.
        const QString digitos = rotinas::DigitosDocumento(*chave);
        const qsizetype kCpf = ColunasCopiadas().indexOf(QStringLiteral("cpf"));
        std::erase_if(linhas, [&](const Linha& l) { return digitos.isEmpty() || DigitosDoc(l[size_t(kCpf)]) != digitos; });
    }
    return linhas;
}

std::vector<Linha> LeFornecedoresAntigos(const QString& caminho)
{
    const db::DatabasePtr origem = db::OpenSource(caminho);
    db::Recordset rs = origem->OpenRecordset(
        QStringLiteral("select razao, fantasia, cpf, RG, rua, nr, bairro, cep, cidade, uf, fone, contato "
                       "from fornecedor order by razao"));
    std::vector<Linha> lidas = LeTudo(rs);
    std::vector<Linha> linhas;
    linhas.reserve(lidas.size());
    const QVariant vazio{QString()};
    for (const Linha& f : lidas) {
        QVariant rua = f[4];
        if (!rua.isNull() && rua.isValid())
            rua = rua.toString().left(40);
        linhas.push_back({f[0], f[1], vazio, vazio, vazio, vazio, f[2], f[3], rua, f[5], f[6], f[7], f[8], f[9],
                          f[10], f[11]});
    }
    return linhas;
}

namespace {

// The parties of the kind that a replacement takes: those of the list query when one is given.
partes::Consulta PartesDaLista(const QString& tipo, const partes::Consulta& lista)
{
    partes::Consulta c{QStringLiteral(" from clientes where tipo = ?"), {tipo}};
    if (!lista.sql.isEmpty()) {
        c.sql += QStringLiteral(" and cdcli in (select cdcli from (") + lista.sql + QStringLiteral("))");
        c.params += lista.params;
    }
    return c;
}

const QString kComNotas = QStringLiteral(" ") + partes::ParteReferida(QStringLiteral("clientes.cdcli"));

}  // namespace

std::optional<FalhaLinha> MunicipioRecusado(const std::vector<Linha>& linhas, const QStringList& colunas)
{
    const qsizetype kCid = colunas.indexOf(QStringLiteral("CDcid")), kUf = colunas.indexOf(QStringLiteral("cdUF")),
                    kSigla = colunas.indexOf(QStringLiteral("uf")), kNome = colunas.indexOf(QStringLiteral("nmcli")),
                    kCpf = colunas.indexOf(QStringLiteral("cpf"));
    if (kCid < 0 || kUf < 0)
        return std::nullopt;
    auto texto = [](const Linha& l, qsizetype i) {
        return i >= 0 && size_t(i) < l.size() ? l[size_t(i)].toString().trimmed() : QString();
    };
    for (size_t i = 0; i < linhas.size(); ++i) {
        const Linha& l = linhas[i];
        const QString cdUf = texto(l, kUf), cdCid = texto(l, kCid);
        // A party that gives no municipality at all stores none (the old supplier table's).
        if (cdUf.isEmpty() && cdCid.isEmpty())
            continue;
        const QString recusa = tabibge::RecusaMunicipio(texto(l, kSigla).toUpper(), cdUf + cdCid);
        if (recusa.isEmpty())
            continue;
        QString parte = texto(l, kNome);
        if (const QString cpf = texto(l, kCpf); !cpf.isEmpty())
            parte += QStringLiteral(" (%1)").arg(cpf);
        return FalhaLinha{int(i) + 1, parte + QStringLiteral(": ") + recusa};
    }
    return std::nullopt;
}

Substituicao ContaSubstituicao(db::Database& banco, const QString& tipo, const partes::Consulta& lista)
{
    const partes::Consulta c = PartesDaLista(tipo, lista);
    Substituicao s;
    s.listados = banco.Scalar(QStringLiteral("select count(*)") + c.sql, c.params).toInt();
    s.comNotas = banco.Scalar(QStringLiteral("select count(*)") + c.sql + QStringLiteral(" and") + kComNotas,
                              c.params)
                     .toInt();
    return s;
}

Resultado Grava(const db::DatabasePtr& destino, const QString& tipo, Modo modo, const std::vector<Linha>& linhas,
                const std::function<bool()>& confirmaSubstituir, const std::function<void(int, int)>& progresso,
                const QStringList& colunas, const partes::Consulta& lista)
{
    // No road stores a party's municipality the one rule refuses: the caller names the row first.
    if (const auto f = MunicipioRecusado(linhas, colunas))
        throw db::DbError(db::ErrorKind::Constraint,
                          QStringLiteral("Registro %1: %2").arg(f->numero).arg(f->motivo));
    Resultado r;
    const qsizetype kCpf = colunas.indexOf(QStringLiteral("cpf"));
    const qsizetype kNome = colunas.indexOf(QStringLiteral("nmcli"));
    Q_ASSERT(kCpf >= 0);
    const bool casa = modo == Modo::Atualizar || modo == Modo::Especifico;
    auto nomeDa = [kNome](const Linha& l) { return kNome >= 0 ? l[size_t(kNome)] : QVariant(); };

    // Questions are asked before the transaction, so that no lock waits on the user.
    size_t total = linhas.size();
    if (modo == Modo::Especifico) {
        const PartesPorDocumento registrados(*destino, tipo);
        QSet<QString> vistos;
        for (size_t i = 0; i < linhas.size(); ++i) {
            const QString cpf = DigitosDoc(linhas[i][kCpf]);
            if (cpf.isEmpty())
                continue;
            const bool existe = vistos.contains(cpf) || registrados.Primeira(cpf).isValid();
            vistos.insert(cpf);
            if (existe && !(confirmaSubstituir && confirmaSubstituir())) {
                total = i;
                r.parado = true;
                break;
            }
        }
    }
    if (total == 0) {
        r.semLinhas = modo == Modo::Substituir;
        return r;
    }

    const QString insere = QStringLiteral("insert into clientes (tipo, ") + colunas.join(QStringLiteral(", ")) +
                           QStringLiteral(") values (?") + QStringLiteral(", ?").repeated(colunas.size()) +
                           QStringLiteral(")");
    const QString atualiza = QStringLiteral("update clientes set ") +
                             colunas.join(QStringLiteral(" = ?, ")) + QStringLiteral(" = ? where cdcli = ?");

    db::Transaction t(destino);
    // Parties an invoice or a purchase names stay, so that no code of a document is left
    // without its party or reused by another; the file's row of the same document refreshes them. A party
    // without a document is kept as it is: no row of the file is its.
    QHash<QString, QVariant> mantidos;
    // Parties of the kind outside the list, by document: the file's row of one of them updates
    // it, as Atualizar would, so that the replacement never makes a second party of a document.
    QHash<QString, QVariant> deFora;
    if (modo == Modo::Substituir) {
        const partes::Consulta listados = PartesDaLista(tipo, lista);
        if (!lista.sql.isEmpty()) {
            db::Recordset fora = destino->OpenRecordset(
                QStringLiteral("select cdcli, cpf from clientes where tipo = ? and cdcli not in (select cdcli") +
                    listados.sql + QStringLiteral(") order by nmcli, cdcli"),
                QVariantList{tipo} + listados.params);
            for (; !fora.Eof(); fora.MoveNext()) {
                const QString doc = DigitosDoc(fora["cpf"].value());
                if (!doc.isEmpty() && !deFora.contains(doc))
                    deFora.insert(doc, fora["cdcli"].value());
            }
        }
        db::Recordset rs = destino->OpenRecordset(QStringLiteral("select cdcli, cpf") + listados.sql +
                                                      QStringLiteral(" and") + kComNotas +
                                                      QStringLiteral(" order by nmcli, cdcli"),
                                                  listados.params);
        for (; !rs.Eof(); rs.MoveNext()) {
            const QString cpf = DigitosDoc(rs["cpf"].value());
            if (!cpf.isEmpty() && !mantidos.contains(cpf))
                mantidos.insert(cpf, rs["cdcli"].value());
            ++r.mantidos;
        }
        r.excluidos = destino->Execute(QStringLiteral("delete") + listados.sql + QStringLiteral(" and not") + kComNotas,
                                       listados.params);
    }
    // Novos: any party of the document counts, whatever its kind; the others, within the kind.
    std::optional<PartesPorDocumento> registrados;
    if (casa || modo == Modo::Novos)
        registrados.emplace(*destino, modo == Modo::Novos ? std::nullopt : std::optional<QString>(tipo));
    auto grava = [&](const Linha& l) {
        QVariantList valores(l.begin(), l.end());
        // Whatever mask the file or the other data folder kept it with, the register keeps its one form.
        if (!valores[kCpf].isNull())
            valores[kCpf] = rotinas::DocumentoGuardado(valores[kCpf].toString());
        const QString cpf = DigitosDoc(l[kCpf]);
        if (modo == Modo::Novos) {
            if (cpf.isEmpty()) {
                ++r.semDocumento;
                return;
            }
            if (registrados->Primeira(cpf).isValid()) {
                ++r.existentes;
                return;
            }
        }
        QVariant cdcli;
        if (casa)
            cdcli = registrados->Primeira(cpf);
        else if (modo == Modo::Substituir)
            cdcli = mantidos.take(cpf);
        bool deForaDaLista = false;
        if (!cdcli.isValid() && !cpf.isEmpty()) {
            cdcli = deFora.value(cpf);
            deForaDaLista = cdcli.isValid();
        }
        if (cdcli.isValid()) {
            valores << cdcli;
            destino->Execute(atualiza, valores);
            ++r.atualizados;
            r.foraDaLista += deForaDaLista;
        } else {
            valores.prepend(tipo);
            destino->Execute(insere, valores);
            cdcli = destino->Scalar(QStringLiteral("select last_insert_rowid()"));
            ++r.incluidos;
        }
        if (registrados)
            registrados->Grava(cpf, cdcli, nomeDa(l));
    };
    for (size_t i = 0; i < total; ++i) {
        grava(linhas[i]);
        if (progresso)
            progresso(int(i + 1), int(total));
    }
    t.Commit();
    return r;
}

bool LinhaDeCliente(const QString& linha)
{
    return linha.startsWith(u'E');
}

namespace {

// One customer line as the window's save would store it, or why the save would refuse it.
std::variant<Linha, QString> ClienteDaLinha(const QString& texto)
{
    const QStringList f = texto.split(u'|');
    auto campo = [&f](int i) { return i < f.size() ? f.at(i) : QString(); };
    // Accents go and blanks around go, as the save does with the typed boxes.
    auto limpo = [](const QString& v) { return vb::Trim(rotinas::TiraAcentos(v)); };

    const QString cpfLido = campo(2);
    const QString cpf = rotinas::ValidarCpfCnpj(cpfLido).formatado;
    const QString nome = limpo(campo(3).toUpper());
    QString rg = campo(4);
    if (!vb::IsNumeric(rg))
        rg.clear();
    const QString complemento = limpo(campo(5).toUpper());
    const QString rua = limpo(campo(6).toUpper());
    const QString nr = limpo(campo(7));
    const QString bairro = limpo(campo(9).toUpper());
    const QString ibge = campo(10).trimmed();
    const QString cidade = limpo(campo(11).toUpper());
    const QString uf = limpo(campo(12).toUpper());
    const QString cep = campo(13);

    if (cpf.isEmpty())
        return cpfLido.trimmed().isEmpty() ? QStringLiteral("CPF/CNPJ não informado.")
                                           : QStringLiteral("CPF/CNPJ inválido (%1).").arg(cpfLido);
    QStringList faltam;
    const std::pair<const char*, QString> obrigatorios[] = {
        {"razão social", nome}, {"rua", rua}, {"número", nr}, {"bairro", bairro}, {"cidade", cidade}, {"UF", uf}};
    for (const auto& [rotulo, valor] : obrigatorios)
        if (valor.isEmpty())
            faltam << QString::fromUtf8(rotulo);
    if (!vb::IsNumeric(cep))
        faltam << QStringLiteral("CEP");
    if (!faltam.isEmpty())
        return QStringLiteral("Dados incompletos! Falta: %1.").arg(faltam.join(QStringLiteral(", ")));
    if (const QString recusa = tabibge::RecusaMunicipio(uf, ibge); !recusa.isEmpty())
        return recusa;

    const QVariant vazio{QString()};
    // In the order of ColunasCopiadas().
    return Linha{nome,   nome, ibge.mid(2, 5), ibge.left(2), complemento, QStringLiteral("1058"), cpf, rg, rua, nr,
                 bairro, cep,  cidade,         uf,           vazio,       vazio};
}

}  // namespace

ClientesTexto LeClientesTexto(const QStringList& linhasArquivo)
{
    ClientesTexto r;
    for (int i = 0; i < linhasArquivo.size(); ++i) {
        if (!LinhaDeCliente(linhasArquivo.at(i)))
            continue;
        auto cliente = ClienteDaLinha(linhasArquivo.at(i));
        if (auto* motivo = std::get_if<QString>(&cliente)) {
            r.linhas.clear();
            r.falha = FalhaLinha{i + 1, *motivo};
            return r;
        }
        r.linhas.push_back(std::get<Linha>(std::move(cliente)));
    }
    return r;
}

}  // namespace importapartes
