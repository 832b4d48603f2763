-- Loads font.fnt from the game folder with LÖVE's own BMFont reader and
-- prints the metrics it draws with, in the lines read_all.js prints:
-- advances of the characters in ids.txt, kerning of the pairs in pairs.txt.
local utf8 = require("utf8")

-- An error ends the run with a message instead of LÖVE's error screen.
function love.errorhandler(message)
  io.stderr:write("LOVE error: " .. tostring(message) .. "\n")
  os.exit(1)
end

function love.load()
  local ok, font = pcall(love.graphics.newFont, "font.fnt")
  if not ok then
    io.stderr:write("LOVE cannot load font.fnt: " .. tostring(font) .. "\n")
    love.event.quit(1)
    return
  end
  local out = {"lineHeight " .. font:getHeight(), "base " .. font:getBaseline()}
  for line in love.filesystem.lines("ids.txt") do
    local id = tonumber(line)
    table.insert(out, "advance " .. id .. " " .. font:getWidth(utf8.char(id)))
  end
  for line in love.filesystem.lines("pairs.txt") do
    local first, second = line:match("^(%d+) (%d+)$")
    first, second = tonumber(first), tonumber(second)
    table.insert(out, "kerning " .. first .. " " .. second .. " " ..
      font:getKerning(utf8.char(first), utf8.char(second)))
  end
  io.write(table.concat(out, "\n") .. "\n")
  io.flush()
  love.event.quit(0)
end
