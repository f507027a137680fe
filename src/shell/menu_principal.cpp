#include "shell/menu_principal.h"

namespace menuprincipal {

const std::vector<Menu>& Menus()
{
    static const std::vector<Menu> m = {
        {"mnucadastro", "Cadastro"},
        {"mnumovimento", "Movimento"},
        {"mnunfe", "NF-e"},
        {"mnurelatorios", "Relatórios"},
        {"mnuefd", "EFD"},
        {"mnuarqfiscais", "Arquivos Fiscais"},
        {"mnumdfe", "MDF-e"},
        {"mnucte", "CT-e"},
        {"MnuRA", "Receita Agronômica"},
        {"mnuconsultas", "Consultas"},
        {"mnutil", "Util"},
        {"mnusair", "Sair"},
    };
    return m;
}

const std::vector<Item>& Itens()
{
    static const std::vector<Item> i = {
        {"mnucadastro", "cadcli", "Clientes (Destinatário/Remetente)", "frmcadcliente"},
        {"mnucadastro", "cadfor", "Fornecedores", "frmcadfornecedor"},
        {"mnucadastro", "cadtrans", "Transportador (Transportador)", "frmcadtransportadora"},
        {"mnucadastro", "cadprod", "Produtos", "frmcadproduto"},
        {"mnucadastro", "empemite", "Empresa Emitente", "frmcadempresa"},
        {"mnucadastro", "cadtabcf", "Tabela Classificação Fiscal", "frmcadtabcf"},
        {"mnucadastro", "cadcfop", "CFOP - Emissão NOTA FISCAL", "frmcadcfop"},
        {"mnucadastro", "cadcfop2", "CFOP - Lançamento NOTAS DE ENTRADA", "frmcadcfop2"},
        {"mnucadastro", "cadmsg", "Mensagens", "frmcadmensagemnf"},
        {"mnucadastro", "msgpad", "Mensagem Padrão", "frmsgpadrao"},
        {"mnucadastro", "cadsrv", "Serviços (Mão-de-obra)", "frmcadserviço"},
        {"mnucadastro", "cadfpagto", "Forma de Pagamento", "frmcadfpagto"},
        {"mnucadastro", "icms_partilha", "ICMS", "frmcadicmsestado"},
        {"mnucadastro", "cadncmmono", "Lei Monofásica (NCM)", "frmCadNCMono"},
        {"mnucadastro", "ibge", "Atualizar Tabela do IBGE de Municipio", "frmibge"},

        {"mnumovimento", "movnf", "Emissão de Nota Fiscal", ""},
        {"mnumovimento", "movnfe", "Lançamento de notas de entrada", "frmentrada"},

        {"mnunfe", "mntnrnfe", "Confirmação de Numeração de NF", "frmconfirmanf"},
        {"mnunfe", "nfp", "NF-e Pendentes", "frmnfpendente"},
        {"mnunfe", "nfcancela", "Cancelamento de NF-e", "frmnfcancela"},
        {"mnunfe", "movcce", "Carta de Correção", "frmcartacorr"},
        {"mnunfe", "infe", "Inutilização de Numeração", "frminutilizanfe"},
        {"mnunfe", "stsrv", "Status do Serviço - NF-e", "frmverificaservico"},
        {"mnunfe", "nfdeneg", "NF Denegadas", "frmnfedenegada"},
        {"mnunfe", "reimprime", "Gerenciador de NF-e", ""},

        {"mnurelatorios", "histnf", "Histórico de NF Saída", "frmhistoriconfs"},
        {"mnurelatorios", "histnfent", "Histórico de NF Entrada", "frmhistoriconfe"},
        {"mnurelatorios", "relhstcli", "Histórico do Cliente", "frmhistcliente"},
        {"mnurelatorios", "movhstplaca", "Histórico de NFe por Placa", "frmHistoricoNfePlaca"},
        {"mnurelatorios", "hstnfedspro", "Histórico de NFe por descrição do produto", "frmHistoricoNfeDsPro"},
        {"mnurelatorios", "histprod", "Histórico do Produto", "frmhistprod"},

        {"mnuefd", "mntncmsh", "Manutenção de NCM/SH", "frmntncm"},
        {"mnuefd", "mntncm", "Manutenção NCM/Pis Cofins", "frmntncmpis"},
        {"mnuefd", "ncmCest", "Manutenção NCM/CEST", "frmntncmCest"},
        {"mnuefd", "mntncmicms", "Manutenção NCM/CST/ICMS/PIS/COFINS", "frmMntNCmIcms"},
        {"mnuefd", "efdgnre", "Emitir GNRE (xml integração", "frmGNRE"},

        {"mnuarqfiscais", "efdsped", "SPED (pis/cofins) * Somente sáidas (NFe)", "frmspedpis"},
        {"mnuarqfiscais", "spedecf", "SPED (pis/cofins) ECF (Padrão Contimatic", "frmgerasped"},
        {"mnuarqfiscais", "efd_blocoK", "SPED - Somente Bloco K", "frmSpedBlocoK"},
        {"mnuarqfiscais", "sint_7475", "Inventário (Arquivo Sintegra 74 e 75)", "frmEFD_7475"},
        {"mnuarqfiscais", "arqcat", "Gerar Arquivo CAT-52 NFP", "frmarqdigitalmod1"},
        {"mnuarqfiscais", "cancredf", "Cancelamento de Lote REDF-NFP", "frmcancelaredf"},
        {"mnuarqfiscais", "efdlumo", "EFD - PADRÃO LUMO BRISAL - SP", "frmefdlumo"},
        {"mnuarqfiscais", "cadunimed", "Cadastro de Unidades de Medida", "frmcadunidmedida"},

        {"mnumdfe", "mnu_mdf", "MDF-e", "frmMDF_EMS"},
        {"mnucte", "mnuCTe", "CT-e", "frmCTE"},

        {"MnuRA", "raCadEng", "Profissional Responsável", "frmRA_ProfResp"},
        {"MnuRA", "RA_ART", "ART´s", "frmRA_Arts"},
        {"MnuRA", "RA_CADREC", "Cadastro de Receita", "frmRA_CadReceita"},
        {"MnuRA", "RA_IMP", "Impressão de Receita", "frmRA_ImpReceita"},
        {"MnuRA", "RA_REL", "Arquivo Digital CREA-SP", "frmRA_ArquivoCrea"},
        {"MnuRA", "RA_TabPre", "Tabela Preço Produtos C/Receita", "frmRA_TabPreco"},

        {"mnuconsultas", "consitcli", "Situação Junto a SEFAZ", "frmCADESP"},
        {"mnuconsultas", "consnfe", "Nota Fiscal Eletrônica - NF-e", "frmCADESP"},

        {"mnutil", "mnuconfig", "Configuração", "frmconfig"},
        {"mnutil", "cstpis", "Criar CST Pis e CST Cofins", "frmcriacstpis"},
        {"mnutil", "tabcodret", "Atualizar Tabela Retorno do Portal", "frmtabelacodigoretorno"},
        {"mnutil", "mnubusca", "Manutenção Busca de Produtos", "frmntbuscaprod"},
        {"mnutil", "impibt", "Atualizar Tabela IBPT", "frmimpibt"},
        {"mnutil", "utincmval", "Atualizar NCM VALIDOS", "frmatual"},
        {"mnutil", "utiatu", "Atualizar Gerador de PDF", "frmatual"},
        {"mnutil", "Uti_Import", "Importações", ""},
        {"mnutil", "utiEtqProd", "Etiqueta Produto", "frmetiquetas"},
        {"mnutil", "mnbkp", "Backup", ""},
        {"mnutil", "mnt", "Manutenção Preventiva", "frmntbase"},
        {"mnutil", "sqlser", "SQL service", "frmontaconsulta"},
        {"mnutil", "con_up", "Conclui Update", "frmConcluiUpdate"},
        {"mnutil", "limpacache", "Limpar Cache", "frmlimpacache"},
        {"mnutil", "configupdate", "Configuração das Atualizações Automáticas", "frmconfigupdate"},

        {"mnusair", "mnufim", "Sair", ""},
    };
    return i;
}

const Item* Procura(const QString& controle)
{
    for (const auto& it : Itens())
        if (it.controle.compare(controle, Qt::CaseInsensitive) == 0)
            return &it;
    return nullptr;
}

}  // namespace menuprincipal
