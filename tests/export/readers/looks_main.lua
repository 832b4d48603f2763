-- Draws text.txt with font.fnt (an export with an outline or a shadow) the
-- way a game does, over white, at 1:1 with nearest filtering, and compares
-- every pixel with preview.png, the exporter's own picture of the same text.
-- Prints "size W H", "ink I" (pixels LÖVE drew that are not white) and
-- "differ N max D": N pixels differ by more than one level in some
-- channel, D is the largest difference.
function love.errorhandler(message)
  io.stderr:write("LOVE error: " .. tostring(message) .. "\n")
  os.exit(1)
end

function love.load()
  love.graphics.setDefaultFilter("nearest", "nearest")
  local font = love.graphics.newFont("font.fnt")
  local text = love.filesystem.read("text.txt")
  local preview = love.image.newImageData("preview.png")
  local w, h = preview:getDimensions()
  local canvas = love.graphics.newCanvas(w, h)
  love.graphics.setCanvas(canvas)
  love.graphics.clear(1, 1, 1, 1)
  love.graphics.setBlendMode("alpha", "alphamultiply")
  love.graphics.setColor(1, 1, 1, 1)
  love.graphics.setFont(font)
  love.graphics.print(text, 0, 0)
  love.graphics.setCanvas()
  local drawn = canvas:newImageData()
  local differ, worst, ink = 0, 0, 0
  for y = 0, h - 1 do
    for x = 0, w - 1 do
      local r1, g1, b1 = drawn:getPixel(x, y)
      local r2, g2, b2 = preview:getPixel(x, y)
      local d = math.max(math.abs(r1 - r2), math.abs(g1 - g2), math.abs(b1 - b2)) * 255
      if d > 1.5 then differ = differ + 1 end
      if r1 < 1 or g1 < 1 or b1 < 1 then ink = ink + 1 end
      if d > worst then worst = d end
    end
  end
  io.write(string.format("size %d %d\nink %d\ndiffer %d max %.0f\n", w, h, ink, differ, worst))
  io.flush()
  love.event.quit(0)
end
