-- Turns docs/SYSOP.md into the manual page gagspinner-sysop(7) (pandoc -t man):
-- the guide's title becomes the NAME line, its chapters the page's sections,
-- tables lists of terms (man's tables cannot wrap long cells in 80 columns),
-- links their text (the page has no anchors to jump to), and the table of
-- contents goes, since man has its own search.

local stringify = pandoc.utils.stringify

local function inlines(blocks)
  return pandoc.utils.blocks_to_inlines(blocks)
end

function Link(link)
  return link.content
end

function Table(tbl)
  local simple = pandoc.utils.to_simple_table(tbl)
  local items = {}
  for _, row in ipairs(simple.rows) do
    local definition = {}
    if #row == 2 then
      definition = row[2]
    else
      for column = 2, #row do
        local para = { pandoc.Strong(inlines(simple.headers[column])), pandoc.Str(":"),
                       pandoc.Space() }
        for _, inline in ipairs(inlines(row[column])) do table.insert(para, inline) end
        definition[#definition + 1] = pandoc.Para(para)
      end
    end
    items[#items + 1] = { inlines(row[1]), { definition } }
  end
  return pandoc.DefinitionList(items)
end

function Pandoc(doc)
  local blocks = {}
  local skipping = false
  for _, block in ipairs(doc.blocks) do
    if block.t == "Header" and block.level == 1 then
      blocks[#blocks + 1] = pandoc.Header(1, "NAME")
      blocks[#blocks + 1] = pandoc.Para({ pandoc.Str("gagspinner-sysop"), pandoc.Space(),
                                          pandoc.Str("-"), pandoc.Space(),
                                          pandoc.Str("the sysop's guide to the Gag Spinner door") })
    elseif block.t == "Header" and block.level == 2 then
      skipping = block.identifier == "contents"
      if not skipping then
        blocks[#blocks + 1] = pandoc.Header(1, pandoc.text.upper(stringify(block.content)))
      end
    elseif not skipping then
      if block.t == "Header" then block.level = block.level - 1 end
      blocks[#blocks + 1] = block
    end
  end
  doc.blocks = blocks
  return doc
end
