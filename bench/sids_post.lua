-- wrk: each request a SiDS report of its own (a frame of the satellite, its
-- last bytes a counter, at its own time, from one of eight stations),
-- posted as a form.
local frame = os.getenv("SIDS_FRAME")
local counter = 0
local threads = 0

-- Each thread counts in a range of its own.
setup = function(thread)
  thread:set("first", threads * 100000000)
  threads = threads + 1
end

init = function(args)
  counter = first or 0
end

request = function()
  counter = counter + 1
  local ms = counter % 1000
  local s = math.floor(counter / 1000) % 60
  local m = math.floor(counter / 60000) % 60
  local body = string.format(
    "noradID=99002&source=BENCH%d&timestamp=2014-11-17T10:%02d:%02d.%03dZ&frame=%s" ..
    "&locator=longLat&longitude=13.41E&latitude=52.52N", counter % 8, m, s, ms,
    string.sub(frame, 1, -9) .. string.format("%08X", counter))
  return wrk.format("POST", "/", {["Content-Type"] = "application/x-www-form-urlencoded"}, body)
end
