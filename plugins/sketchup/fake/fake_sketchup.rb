# A fake SketchUp for the extension's tests: the classes and methods the extension calls, a model read from
# and saved to a JSON file in inches (its attribute dictionaries kept as they are), observers fired by the
# edits a driver makes, a toolbar whose commands can be pressed, and message boxes answered from a queue.
require 'json'
require 'zlib'

MF_ENABLED = 0
MF_GRAYED = 2
MB_OK = 0
MB_OKCANCEL = 1
IDOK = 1
IDCANCEL = 2

# What the driver sets up and reads: the log, the answers of message boxes, what a box does while it is up.
module FakeSketchUp
  @log_file = nil
  @answers = []
  @while_shown = []
  class << self
    attr_accessor :log_file
    attr_reader :answers, :while_shown

    def log(line)
      File.open(@log_file, 'a') { |f| f.puts(line) } if @log_file
    end
  end

  def self.notify(observers, event, *arguments)
    observers.dup.each { |o| o.send(event, *arguments) if o.respond_to?(event) }
  end
end

module Geom
  class Point3d
    attr_accessor :x, :y, :z

    def initialize(x = 0.0, y = 0.0, z = 0.0)
      x, y, z = x if x.is_a?(Array)
      @x = x.to_f
      @y = y.to_f
      @z = z.to_f
    end

    def to_a
      [@x, @y, @z]
    end

    def -(other)
      Vector3d.new(@x - other.x, @y - other.y, @z - other.z)
    end
  end

  class Vector3d < Point3d
    def cross(o)
      Vector3d.new(@y * o.z - @z * o.y, @z * o.x - @x * o.z, @x * o.y - @y * o.x)
    end

    def dot(o)
      @x * o.x + @y * o.y + @z * o.z
    end

    def length
      Math.sqrt(dot(self))
    end

    def normalize
      l = length
      l.zero? ? Vector3d.new(0, 0, 1) : Vector3d.new(@x / l, @y / l, @z / l)
    end
  end

  # 16 numbers as to_a gives them: x axis, y axis, z axis and origin, each with its fourth component.
  class Transformation
    def initialize(*arguments)
      @m = [1.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 1.0].map(&:to_f)
      case arguments.size
      when 0
      when 1
        a = arguments[0]
        if a.is_a?(Array) && a.size == 16
          @m = a.map(&:to_f)
        elsif a.is_a?(Transformation)
          @m = a.to_a
        else
          p = a.is_a?(Array) ? Point3d.new(a) : a
          @m[12], @m[13], @m[14] = p.x, p.y, p.z
        end
      when 2
        origin, z = arguments
        z = Vector3d.new(z.x, z.y, z.z).normalize
        helper = z.x.abs < 0.9 ? Vector3d.new(1, 0, 0) : Vector3d.new(0, 1, 0)
        x = helper.cross(z).normalize
        y = z.cross(x)
        x = y.cross(z)
        @m = [x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, origin.x, origin.y, origin.z, 1].map(&:to_f)
      when 3
        point, axis, angle = arguments
        n = Vector3d.new(axis.x, axis.y, axis.z).normalize
        c = Math.cos(angle)
        s = Math.sin(angle)
        t = 1 - c
        r = [[t * n.x * n.x + c, t * n.x * n.y - s * n.z, t * n.x * n.z + s * n.y],
             [t * n.x * n.y + s * n.z, t * n.y * n.y + c, t * n.y * n.z - s * n.x],
             [t * n.x * n.z - s * n.y, t * n.y * n.z + s * n.x, t * n.z * n.z + c]]
        @m = [r[0][0], r[1][0], r[2][0], 0, r[0][1], r[1][1], r[2][1], 0, r[0][2], r[1][2], r[2][2], 0, 0, 0, 0, 1]
        moved = apply(point)
        @m[12] = point.x - moved.x
        @m[13] = point.y - moved.y
        @m[14] = point.z - moved.z
      end
    end

    def to_a
      @m.dup
    end

    def origin
      Point3d.new(@m[12], @m[13], @m[14])
    end

    def apply(p)
      Point3d.new(@m[0] * p.x + @m[4] * p.y + @m[8] * p.z + @m[12],
                  @m[1] * p.x + @m[5] * p.y + @m[9] * p.z + @m[13],
                  @m[2] * p.x + @m[6] * p.y + @m[10] * p.z + @m[14])
    end

    def *(other)
      return apply(other) if other.is_a?(Point3d)

      a = @m
      b = other.to_a
      out = Array.new(16, 0.0)
      4.times do |col|
        4.times do |row|
          out[4 * col + row] = (0..3).sum { |k| a[4 * k + row] * b[4 * col + k] }
        end
      end
      Transformation.new(out)
    end
  end

  # A face's triangles: points, projective texture coordinates of both sides, normals, one-based polygons.
  class PolygonMesh
    attr_reader :points, :polygons

    def initialize(points, front_uvs, back_uvs, normal, polygons)
      @points = points
      @front_uvs = front_uvs
      @back_uvs = back_uvs
      @normal = normal
      @polygons = polygons
    end

    def uvs(front)
      front ? @front_uvs : @back_uvs
    end

    def normal_at(index)
      raise IndexError, "normal_at(#{index})" unless index.between?(1, @points.size)

      @normal
    end
  end
end

module Sketchup
  class ModelObserver; end
  class EntitiesObserver; end
  class MaterialsObserver; end
  class ToolsObserver; end
  class AppObserver; end

  class Entity
    @@next_id = 1000
    attr_reader :entityID
    attr_accessor :parent, :fake_name

    def initialize(parent = nil)
      @entityID = (@@next_id += 1)
      @parent = parent
    end

    def typename
      self.class.name.split('::').last
    end

    def model
      p = @parent
      p = p.parent while p && !p.is_a?(Model)
      p
    end
  end

  class Layer
    attr_accessor :name
    attr_writer :visible

    def initialize(name, visible = true)
      @name = name
      @visible = visible
    end

    def visible?
      @visible
    end
  end

  class Drawingelement < Entity
    attr_accessor :layer
    attr_reader :material

    def initialize(parent, layer)
      super(parent)
      @layer = layer
      @visible = true
      @material = nil
    end

    def visible?
      @visible
    end

    def visible=(shown)
      @visible = shown
      modified
    end

    def hidden=(hide)
      self.visible = !hide
    end

    def material=(m)
      @material = m
      modified
    end

    def erase!
      @parent.entities.remove(self)
    end

    def modified
      @parent.entities.modified(self) if @parent.respond_to?(:entities)
    end
  end

  class Color
    attr_reader :red, :green, :blue

    def initialize(red, green, blue)
      @red = red
      @green = green
      @blue = blue
    end
  end

  # A texture: the file name SketchUp keeps, and where its picture comes from (a file, or pixels).
  class Texture
    attr_reader :filename, :file, :pixels, :size

    def initialize(description)
      @filename = description['filename']
      @file = description['file']
      @pixels = description['pixels']
      @size = description['size'] || [1, 1]
    end

    def width
      @size[0].to_f
    end

    def height
      @size[1].to_f
    end
  end

  class Material < Entity
    attr_reader :name, :texture, :color, :alpha, :description

    def initialize(materials, description)
      super(nil)
      @materials = materials
      @description = description
      @name = description['name']
      rgb = description['color'] || [255, 255, 255]
      @color = Color.new(*rgb)
      @alpha = (description['alpha'] || 1.0).to_f
      @texture = description['texture'] && Texture.new(description['texture'])
    end

    def display_name
      @name
    end

    def materialType
      return 0 unless @texture

      @description['colorize'] ? 2 : 1
    end

    def color=(rgb)
      @color = Color.new(*rgb)
      @description['color'] = rgb
      FakeSketchUp.notify(@materials.observers, :onMaterialChange, @materials, self)
    end
  end

  class Materials
    attr_reader :observers

    def initialize
      @list = []
      @observers = []
    end

    def add_observer(observer)
      @observers << observer unless @observers.include?(observer)
      true
    end

    def add(description)
      m = Material.new(self, description)
      @list << m
      m
    end

    def [](name)
      @list.find { |m| m.name == name }
    end

    def each(&block)
      @list.each(&block)
    end

    def count
      @list.size
    end
  end

  class Entities
    attr_reader :parent, :observers

    def initialize(parent)
      @parent = parent
      @list = []
      @observers = []
    end

    def count
      @list.size
    end

    def at(index)
      @list[index]
    end

    def [](index)
      @list[index]
    end

    def each(&block)
      @list.each(&block)
    end

    def add_observer(observer)
      @observers << observer unless @observers.include?(observer)
      true
    end

    def insert(entity)
      @list << entity
      FakeSketchUp.notify(@observers, :onElementAdded, self, entity)
      entity
    end

    def remove(entity)
      @list.delete(entity)
      FakeSketchUp.notify(@observers, :onElementRemoved, self, entity.entityID)
    end

    def modified(entity)
      FakeSketchUp.notify(@observers, :onElementModified, self, entity)
    end
  end

  class Face < Drawingelement
    attr_reader :points
    attr_accessor :back_material, :front_uvs, :back_uvs, :polygon_list

    def normal
      n = Geom::Vector3d.new(0, 0, 0)
      @points.each_with_index do |p, i|
        q = @points[(i + 1) % @points.size]
        n.x += (p.y - q.y) * (p.z + q.z)
        n.y += (p.z - q.z) * (p.x + q.x)
        n.z += (p.x - q.x) * (p.y + q.y)
      end
      n.normalize
    end

    def points=(list)
      @points = list
    end

    # A fan of triangles from the first point; the diagonals are hidden edges, marked by negative indices.
    def mesh(flags = 0)
      raise ArgumentError, "mesh(#{flags})" unless flags == 7

      n = @points.size
      polygons = @polygon_list || (1..n - 2).map do |i|
        [i > 1 ? -1 : 1, i + 1, i + 2 < n ? -(i + 2) : i + 2]
      end
      Geom::PolygonMesh.new(@points.map { |p| Geom::Point3d.new(p.x, p.y, p.z) }, side_uvs(@front_uvs, @material),
                            side_uvs(@back_uvs, @back_material), normal, polygons)
    end

    private

    def side_uvs(given, material)
      return given.map { |u, v, q| q ||= 1.0; Geom::Point3d.new(u * q, v * q, q) } if given

      texture = material && material.texture
      w = texture ? texture.width : 1.0
      h = texture ? texture.height : 1.0
      @points.map { |p| Geom::Point3d.new(p.x / w, p.y / h, 1.0) }
    end
  end

  # Groups, component definitions and the model hold entities.
  module Container
    def entities
      @entities ||= Entities.new(self)
    end
  end

  class Group < Drawingelement
    include Container
    attr_reader :transformation

    def initialize(parent, layer)
      super
      @transformation = Geom::Transformation.new
    end

    def transformation=(t)
      @transformation = t
      modified
    end

    def move!(t)
      self.transformation = t
    end
  end

  class ComponentDefinition < Drawingelement
    include Container
    attr_accessor :name, :image_definition

    def instances
      @instances ||= []
    end

    def image?
      @image_definition ? true : false
    end
  end

  class ComponentInstance < Drawingelement
    attr_reader :transformation, :definition

    def initialize(parent, layer, definition)
      super(parent, layer)
      @definition = definition
      @transformation = Geom::Transformation.new
      definition.instances << self
    end

    def transformation=(t)
      @transformation = t
      modified
    end
  end

  class Image < Drawingelement
    attr_accessor :path, :width, :height, :origin, :normal, :zrotation, :file, :definition
  end

  class Camera
    attr_accessor :eye, :direction, :up, :fov

    def initialize(eye, direction, up, fov)
      @eye = eye
      @direction = direction
      @up = up
      @fov = fov
    end
  end

  class View
    attr_reader :camera

    def initialize(camera)
      @camera = camera
    end
  end

  class AttributeDictionary < Entity
    attr_reader :name, :values

    def initialize(owner, name, values = {})
      super(owner)
      @name = name
      @values = values
    end

    def [](key)
      @values[key]
    end

    def []=(key, value)
      @values[key] = value
    end

    def delete_key(key)
      @values.delete(key)
    end

    def keys
      @values.keys
    end
  end

  class AttributeDictionaries
    def initialize(model)
      @model = model
      @list = {}
    end

    def [](name)
      @list[name]
    end

    def add(name, values = {})
      @list[name] ||= AttributeDictionary.new(@model, name, values)
    end

    def delete(name)
      @list.delete(name)
      self
    end

    def each(&block)
      @list.values.each(&block)
    end

    def empty?
      @list.empty?
    end
  end

  class DefinitionList
    def initialize
      @list = []
    end

    def count
      @list.size
    end

    def at(index)
      @list[index]
    end

    def <<(definition)
      @list << definition
    end

    def [](name)
      @list.find { |d| d.name == name }
    end

    def each(&block)
      @list.each(&block)
    end
  end

  class Model
    include Container
    attr_reader :materials, :definitions, :active_view, :observers, :path, :layers
    attr_accessor :open_contexts, :description

    def initialize(path = nil)
      @path = path
      @materials = Materials.new
      @definitions = DefinitionList.new
      @observers = []
      @dictionaries = AttributeDictionaries.new(self)
      @by_id = {}
      @named = {}
      @layers = { 'Layer0' => Layer.new('Layer0') }
      @open_contexts = 0
      @active_view = View.new(Camera.new(Geom::Point3d.new(0, -100, 50), Geom::Vector3d.new(0, 1, 0),
                                         Geom::Vector3d.new(0, 0, 1), 35.0))
      load(JSON.parse(File.read(path))) if path
    end

    def typename
      'Model'
    end

    def layer
      @layers['Layer0']
    end

    def visible?
      true
    end

    def parent
      nil
    end

    def close_active
      return false if @open_contexts <= 0

      @open_contexts -= 1
      true
    end

    def active_path
      nil
    end

    def add_observer(observer)
      @observers << observer unless @observers.include?(observer)
      true
    end

    def find_entity_by_id(id)
      @by_id[id]
    end

    def named(name)
      @named[name] or raise ArgumentError, "no entity named #{name}"
    end

    def attribute_dictionary(name, create = false)
      @dictionaries[name] || (create ? @dictionaries.add(name) : nil)
    end

    def attribute_dictionaries
      @dictionaries.empty? ? nil : @dictionaries
    end

    def save(path)
      FakeSketchUp.notify(@observers, :onPreSaveModel, self)
      description = (@description || {}).dup
      dictionaries = {}
      @dictionaries.each { |d| dictionaries[d.name] = d.values }
      description['dictionaries'] = dictionaries
      description.delete('dictionaries') if dictionaries.empty?
      File.write(path, JSON.generate(description))
      true
    end

    def register(entity, description)
      @by_id[entity.entityID] = entity
      @named[description['name']] = entity if description['name']
      entity.fake_name = description['name']
    end

    # Adds what a description holds to a container (used by the driver for edits, too).
    def add_entity(container, d)
      layer = @layers[d['layer'] || 'Layer0'] or raise ArgumentError, "no layer #{d['layer']}"
      material = d['material'] && (@materials[d['material']] or raise ArgumentError, "no material #{d['material']}")
      entity =
        case d['type']
        when 'face'
          f = Face.new(container, layer)
          f.points = d['points'].map { |p| Geom::Point3d.new(p) }
          f.back_material = d['back_material'] && @materials[d['back_material']]
          f.front_uvs = d['uvs']
          # SketchUp's back side runs the other way: its coordinates are the front's mirrored in u
          f.back_uvs = d['back_uvs'] || d['uvs']&.map { |u, v, q| [-u, v, q] }
          f.polygon_list = d['polygons']
          f
        when 'group'
          g = Group.new(container, layer)
          g.instance_variable_set(:@transformation, Geom::Transformation.new(d['transformation'])) if d['transformation']
          (d['entities'] || []).each { |child| add_entity(g, child) }
          g
        when 'instance'
          definition = @definitions[d['definition']] or raise ArgumentError, "no definition #{d['definition']}"
          i = ComponentInstance.new(container, layer, definition)
          i.instance_variable_set(:@transformation, Geom::Transformation.new(d['transformation'])) if d['transformation']
          i
        when 'image'
          add_image(container, layer, d)
        else
          raise ArgumentError, "unknown entity type #{d['type']}"
        end
      entity.instance_variable_set(:@material, material)
      entity.instance_variable_set(:@visible, false) if d['hidden']
      register(entity, d)
      container.entities.insert(entity)
    end

    private

    # An image keeps its picture in a definition of its own whose one face carries the picture's material.
    def add_image(container, layer, d)
      image = Image.new(container, layer)
      image.path = d['path']
      image.width = d['width'].to_f
      image.height = d['height'].to_f
      image.origin = Geom::Point3d.new(d['origin'] || [0, 0, 0])
      image.normal = Geom::Vector3d.new(d['normal'] || [0, 0, 1])
      image.zrotation = (d['zrotation'] || 0).to_f
      image.file = d['file']
      material = @materials.add('name' => "[#{File.basename(d['path'].to_s.tr('\\', '/'))}]",
                                'color' => d['color'] || [255, 255, 255],
                                'texture' => { 'filename' => d['path'], 'file' => d['file'], 'pixels' => d['pixels'],
                                               'size' => [image.width, image.height] })
      definition = ComponentDefinition.new(self, layer)
      definition.image_definition = true
      definition.name = "image #{image.entityID}"
      face = Face.new(definition, layer)
      face.points = [[0, 0, 0], [image.width, 0, 0], [image.width, image.height, 0], [0, image.height, 0]]
                    .map { |p| Geom::Point3d.new(p) }
      face.instance_variable_set(:@material, material)
      definition.entities.insert(face)
      definition.instances << image
      image.definition = definition
      @definitions << definition
      image
    end

    def load(description)
      @description = description
      (description['layers'] || []).each { |l| @layers[l['name']] = Layer.new(l['name'], l.fetch('visible', true)) }
      (description['materials'] || []).each { |m| @materials.add(m) }
      (description['definitions'] || []).each do |d|
        definition = ComponentDefinition.new(self, @layers['Layer0'])
        definition.name = d['name']
        register(definition, d)
        @definitions << definition
      end
      (description['definitions'] || []).each do |d|
        (d['entities'] || []).each { |child| add_entity(@definitions[d['name']], child) }
      end
      (description['entities'] || []).each { |d| add_entity(self, d) }
      (description['dictionaries'] || {}).each { |name, values| @dictionaries.add(name, values) }
      @open_contexts = description['open_contexts'] || 0
      if (c = description['camera'])
        @active_view = View.new(Camera.new(Geom::Point3d.new(c['eye']), Geom::Vector3d.new(c['direction']),
                                           Geom::Vector3d.new(c['up'] || [0, 0, 1]), (c['fov'] || 35).to_f))
      end
    end
  end

  # Writes the picture of a face's side, a group's or instance's material, or an image. Equal pictures
  # get equal handles.
  class TextureWriter
    def initialize
      @handles = {}
    end

    def texture_of(entity, front)
      case entity
      when Image
        entity.definition.entities.at(0).material.texture
      when Face
        (front ? entity.material : entity.back_material)&.texture
      else
        entity.material&.texture
      end
    end

    def load(entity, front = true)
      texture = texture_of(entity, front) or raise ArgumentError, 'no texture'
      identity = texture.file || texture.pixels.hash
      @handles[identity] ||= @handles.size + 1
    end

    def write(entity, *arguments)
      path = arguments.last
      front = arguments.size == 2 ? arguments[0] : true
      texture = texture_of(entity, front) or raise ArgumentError, 'no texture'
      FakeSketchUp.log("texture #{File.basename(path)}")
      if texture.pixels
        raise ArgumentError, "cannot write #{path}" unless path.downcase.end_with?('.png')

        File.binwrite(path, FakeSketchUp.png(texture.pixels))
      elsif texture.file && File.extname(texture.file).casecmp?(File.extname(path))
        File.binwrite(path, File.binread(texture.file))
      else
        raise ArgumentError, "cannot write #{path}"
      end
      0
    end
  end

  @models = []
  @observers = []
  @version = '14.0.4900'
  class << self
    attr_reader :observers

    def active_model
      @models.last
    end

    def version
      @version
    end

    def create_texture_writer
      TextureWriter.new
    end

    def add_observer(observer)
      @observers << observer unless @observers.include?(observer)
      true
    end

    # The driver's acts: a new model, a model opened from a file, quitting.
    def file_new
      @models = [Model.new]
      FakeSketchUp.notify(@observers, :onNewModel, @models.last)
    end

    def open_file(path)
      @models = [Model.new(path)]
      FakeSketchUp.notify(@observers, :onOpenModel, @models.last)
    end

    def quit
      FakeSketchUp.notify(@observers, :onQuit)
      @models = []
    end
  end
end

module UI
  class Command
    attr_accessor :tooltip, :status_bar_text, :menu_text
    attr_reader :name, :small_icon, :large_icon, :missing_icons

    def initialize(name, &block)
      @name = name
      @block = block
      @validation = nil
      @missing_icons = []
    end

    # SketchUp reads an icon when it is set, a relative path from the current folder; one it can't read
    # stays blank.
    def small_icon=(path)
      @small_icon = path
      @missing_icons << path unless File.file?(path)
    end

    def large_icon=(path)
      @large_icon = path
      @missing_icons << path unless File.file?(path)
    end

    def set_validation_proc(&block)
      @validation = block
    end

    def enabled?
      @validation.nil? || @validation.call == MF_ENABLED
    end

    def invoke
      @block.call
    end
  end

  class Toolbar
    @all = []
    class << self
      attr_reader :all

      def find(name)
        @all.find { |t| t.name == name }
      end
    end
    attr_reader :name, :items

    def initialize(name)
      @name = name
      @items = []
      @shown = false
      Toolbar.all << self
    end

    def add_item(command)
      @items << command
      self
    end

    def show
      @shown = true
    end

    def visible?
      @shown
    end

    def press(command_name)
      item = @items.find { |c| c.name == command_name } or raise ArgumentError, "no command #{command_name}"
      item.invoke
    end
  end

  # Logged, then answered from the driver's queue (OK when it is empty); what the driver set to happen
  # while a box is up runs first.
  def self.messagebox(text, type = MB_OK, title = '')
    FakeSketchUp.log("message #{title} | #{text.gsub("\n", '\n')} | #{type == MB_OKCANCEL ? 'ok-cancel' : 'ok'}")
    action = FakeSketchUp.while_shown.shift
    action&.call
    answer = FakeSketchUp.answers.shift || :ok
    answer == :ok ? IDOK : IDCANCEL
  end
end

module FakeSketchUp
  # An RGBA picture, rows from the top, as PNG bytes.
  def self.png(rows)
    height = rows.size
    width = rows[0].size
    raw = rows.map { |row| "\0".b + row.flatten.pack('C*') }.join
    chunk = lambda do |type, data|
      [data.bytesize].pack('N') + type + data + [Zlib.crc32(type + data)].pack('N')
    end
    "\x89PNG\r\n\x1a\n".b + chunk.call('IHDR', [width, height, 8, 6, 0, 0, 0].pack('NNCCCCC')) +
      chunk.call('IDAT', Zlib::Deflate.deflate(raw)) + chunk.call('IEND', '')
  end
end
