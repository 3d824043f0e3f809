# Drives the fake SketchUp with the real extension loaded:
#   ruby driver.rb <extension.so> <script> [log]
# Script lines (one act each; names are the "name" fields of the model file's entities and materials):
#   open <file>                   open a model file (the model before it is closed)
#   new                           a new, empty model
#   save <file>                   save the active model (its observers hear of it first)
#   render | clear | close        press the toolbar command
#   answer ok|cancel              the answer of the next message box
#   press-while-shown <command>   the next message box lets the toolbar run that command before it is answered
#   move <name> <dx> <dy> <dz>    translate a group or component instance
#   paint <name> <material>       give a face, group or instance a material
#   recolor <material> <r> <g> <b>
#   hide <name> | show <name> | erase <name>
#   add <json>                    add an entity described as in the model file to the model
#   dictionary <key> <json>       set a value in the model's "QuorvelRT" dictionary (made when missing)
#   call <function> [json args]   call a function of the module Quorvel
#   wait-file <file> <seconds>    wait for a file (logged as "file present" or "file missing")
#   move-file <from> <to>
#   kill-program <pid file>       kill -9 the process whose id the file holds (the application, a child of
#                                 SketchUp) and wait until it has died, leaving it for the extension to reap
#   quit                          SketchUp quits
require_relative 'fake_sketchup'

extension, script, log = ARGV
abort 'usage: driver.rb <extension.so> <script> [log]' unless extension && script
# The extension makes its own folder current: every path is taken before it loads.
script = File.expand_path(script)
log &&= File.expand_path(log)
FakeSketchUp.log_file = log
File.write(log, '') if log
require File.expand_path(extension)

toolbar = UI::Toolbar.find('Quorvel RT') or abort 'the extension made no toolbar'
FakeSketchUp.log("toolbar #{toolbar.items.map(&:name).join(', ')} #{toolbar.visible? ? 'shown' : 'hidden'}")
FakeSketchUp.log("current folder #{Dir.pwd}")
missing = toolbar.items.flat_map(&:missing_icons)
FakeSketchUp.log(missing.empty? ? 'toolbar icons read' : "toolbar icons missing #{missing.join(', ')}")
commands = { 'render' => 'Quorvel Render', 'clear' => 'Clear Quorvel', 'close' => 'Close Quorvel' }

File.readlines(script, chomp: true).each do |line|
  next if line.strip.empty? || line.start_with?('#')

  verb, *words = line.split
  model = Sketchup.active_model
  case verb
  when 'open' then Sketchup.open_file(words[0])
  when 'new' then Sketchup.file_new
  when 'save' then model.save(words[0])
  when 'render', 'clear', 'close' then toolbar.press(commands[verb])
  when 'answer' then FakeSketchUp.answers << words[0].to_sym
  when 'press-while-shown'
    name = commands[words[0]] || words.join(' ')
    FakeSketchUp.while_shown << -> { toolbar.press(name) }
  when 'move'
    entity = model.named(words[0])
    offset = Geom::Transformation.new(Geom::Point3d.new(*words[1, 3].map(&:to_f)))
    entity.transformation = offset * entity.transformation
  when 'paint' then model.named(words[0]).material = model.materials[words[1]]
  when 'recolor' then model.materials[words[0]].color = words[1, 3].map(&:to_i)
  when 'hide' then model.named(words[0]).visible = false
  when 'show' then model.named(words[0]).visible = true
  when 'erase' then model.named(words[0]).erase!
  when 'add' then model.add_entity(model, JSON.parse(words.join(' ')))
  when 'dictionary' then model.attribute_dictionary('QuorvelRT', true)[words[0]] = JSON.parse(words[1..].join(' '))
  when 'call' then Quorvel.send(words[0], *JSON.parse(words[1..].join(' ').then { |t| t.empty? ? '[]' : t }))
  when 'wait-file'
    limit = Time.now + words[1].to_f
    sleep 0.1 until File.exist?(words[0]) || Time.now > limit
    FakeSketchUp.log("file #{File.exist?(words[0]) ? 'present' : 'missing'} #{words[0]}")
  when 'move-file' then File.rename(words[0], words[1])
  when 'kill-program'
    pid = File.read(words[0]).to_i
    Process.kill(:KILL, pid)
    # dead once its state, after the name in brackets, is Z (a zombie until the extension reaps it) or it is gone
    dead = lambda do
      stat = File.read("/proc/#{pid}/stat")
      stat[stat.rindex(')') + 2] == 'Z'
    rescue Errno::ENOENT, Errno::ESRCH
      true
    end
    sleep 0.001 until dead.call
    FakeSketchUp.log('killed the program')
  when 'quit' then Sketchup.quit
  else abort "unknown script line: #{line}"
  end
  FakeSketchUp.log("done #{verb}")
end
FakeSketchUp.log('end')
