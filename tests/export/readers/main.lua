-- Loads font.fnt from the game folder with LÖVE's own BMFont reader and
-- prints the metrics it draws with, in the lines read_all.js prints.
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
  io.write(table.concat(out, "\n") .. "\n")
  io.flush()
  love.event.quit(0)
end
